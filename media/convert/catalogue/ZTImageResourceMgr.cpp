#include "ZTImageResourceMgr.h"

#include "ZTImageResourceItem.h"
#include "ZTImageResourceStorage.h"
#include "ZTOptionLists.h"
#include "ZTStorageFields.h"

ZTImageResourceMgr::ZTImageResourceMgr(ZTImageResourceStorage *storage) : m_storage(storage)
{
    if (m_storage)
        m_storage->retain();
}

ZTImageResourceMgr::~ZTImageResourceMgr()
{
    ZTOptionLists::releaseAll(m_items);
    if (m_storage)
        m_storage->release();
}

bool ZTImageResourceMgr::readFromStorage(ZTStorage *storage, int index)
{
    if (!storage->enterEntry(ZTStorageFields::EntryName("ZTImageResourceMgr", index).text))
        return false;
    ZTOptionLists::read(storage, m_items);
    storage->leaveEntry();
    return true;
}

void ZTImageResourceMgr::writeToStorage(ZTStorage *storage, int index)
{
    storage->beginEntry(ZTStorageFields::EntryName("ZTImageResourceMgr", index).text);
    ZTOptionLists::write(storage, m_items);
    storage->leaveEntry();
}
