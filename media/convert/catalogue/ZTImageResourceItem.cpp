/*
 * Stores one image resource as an entry holding its identifier, its data format and then its
 * picture list, read in the order written. A missing entry answers false and changes nothing.
 */
#include "ZTImageResourceItem.h"

#include "ZTImageInfo.h"
#include "ZTOptionLists.h"
#include "ZTStorageFields.h"

ZTImageResourceItem::~ZTImageResourceItem() = default;

bool ZTImageResourceItem::readFromStorage(ZTStorage *storage, int index)
{
    if (!storage->enterEntry(ZTStorageFields::EntryName("ZTImageResourceItem", index).text))
        return false;
    m_resID = static_cast<int>(storage->readInt("m_resID"));
    m_dataFormat = static_cast<int>(storage->readInt("m_dataFormat"));
    // The pictures follow the two integers, the same order writeToStorage keeps.
    ZTOptionLists::read(storage, m_images);
    storage->leaveEntry();
    return true;
}

void ZTImageResourceItem::writeToStorage(ZTStorage *storage, int index)
{
    storage->beginEntry(ZTStorageFields::EntryName("ZTImageResourceItem", index).text);
    storage->writeInt("m_resID", m_resID);
    storage->writeInt("m_dataFormat", m_dataFormat);
    ZTOptionLists::write(storage, m_images);
    storage->leaveEntry();
}
