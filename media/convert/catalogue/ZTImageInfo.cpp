/*
 * Reads and writes one picture record as a storage entry named by class and index, with its five
 * integers in the same order both ways. A missing entry answers false and leaves the fields at
 * their earlier values.
 */
#include "ZTImageInfo.h"

#include "ZTStorageFields.h"

bool ZTImageInfo::readFromStorage(ZTStorage *storage, int index)
{
    if (!storage->enterEntry(ZTStorageFields::EntryName("ZTImageInfo", index).text))
        return false;
    // Each stored value is narrowed to int.
    m_state = static_cast<int>(storage->readInt("m_state"));
    m_width = static_cast<int>(storage->readInt("m_width"));
    m_height = static_cast<int>(storage->readInt("m_height"));
    m_lengthOfStorage = static_cast<int>(storage->readInt("m_lengthOfStorage"));
    m_offsetInStorage = static_cast<int>(storage->readInt("m_offsetInStorage"));
    storage->leaveEntry();
    return true;
}

void ZTImageInfo::writeToStorage(ZTStorage *storage, int index)
{
    storage->beginEntry(ZTStorageFields::EntryName("ZTImageInfo", index).text);
    storage->writeInt("m_state", m_state);
    storage->writeInt("m_width", m_width);
    storage->writeInt("m_height", m_height);
    storage->writeInt("m_lengthOfStorage", m_lengthOfStorage);
    storage->writeInt("m_offsetInStorage", m_offsetInStorage);
    storage->leaveEntry();
}
