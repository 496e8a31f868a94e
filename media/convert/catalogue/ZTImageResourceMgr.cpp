/*
 * Keeps a shared reference to the byte storage and a list of image resource items. Its storage
 * entry holds only the item list, so the byte storage itself is neither read nor written here.
 */
#include "ZTImageResourceMgr.h"

#include "ZTImageResourceItem.h"
#include "ZTImageResourceStorage.h"
#include "ZTOptionLists.h"
#include "ZTStorageFields.h"

ZTImageResourceMgr::ZTImageResourceMgr(ZTImageResourceStorage *storage)
    : m_storage(ZTRef<ZTImageResourceStorage>::share(storage))
{
}

ZTImageResourceMgr::~ZTImageResourceMgr() = default;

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
