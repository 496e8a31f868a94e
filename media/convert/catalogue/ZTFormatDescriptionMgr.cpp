/*
 * Owns the catalogue tree and its image resources, and builds one from a file. loadFromFile wires
 * a file reader, a storage over it and an empty image-resource manager, then reads the whole tree
 * through readFromStorage. Lookups by position reach only one level below the root.
 */
#include "ZTFormatDescriptionMgr.h"

#include "ZTFormatDecriptionCategory.h"
#include "ZTImageResourceMgr.h"
#include "ZTImageResourceStorage.h"
#include "ZTRef.h"
#include "ZTStorageFields.h"
#include "ZTStorageFileIO.h"

ZTFormatDescriptionMgr::ZTFormatDescriptionMgr(ZTImageResourceMgr *imageResources)
    : m_imageResources(ZTRef<ZTImageResourceMgr>::share(imageResources)),
      m_rootCategory(ZTRef<ZTFormatDecriptionCategory>::adopt(new ZTFormatDecriptionCategory))
{
}

ZTFormatDescriptionMgr::~ZTFormatDescriptionMgr()
{
    m_rootCategory.reset();
    m_imageResources.reset();
}

ZTFormatDescriptionMgr *ZTFormatDescriptionMgr::loadFromFile(const char *utf8Path)
{
    // These local references drop at return; the manager keeps imageResources through the shared
    // reference its constructor takes.
    ZTRef<ZTStorageFileIO> file = ZTRef<ZTStorageFileIO>::adopt(new ZTStorageFileIO(utf8Path, false));
    ZTRef<ZTStorage> storage = ZTRef<ZTStorage>::adopt(new ZTStorage(file.get()));
    ZTRef<ZTImageResourceStorage> imageStorage = ZTRef<ZTImageResourceStorage>::adopt(new ZTImageResourceStorage);
    ZTRef<ZTImageResourceMgr> imageResources =
        ZTRef<ZTImageResourceMgr>::adopt(new ZTImageResourceMgr(imageStorage.get()));
    auto *catalogue = new ZTFormatDescriptionMgr(imageResources.get());
    catalogue->readFromStorage(storage.get(), 0);
    return catalogue;
}

ZTFormatDecriptionCategory *ZTFormatDescriptionMgr::category(int categoryIndex) const
{
    return m_rootCategory->subcategoryAt(categoryIndex);
}

ZTFormatDescription *ZTFormatDescriptionMgr::formatDescription(int categoryIndex, int formatIndex) const
{
    // For an out-of-range categoryIndex, subcategoryAt gives null, so the preset lookup answers
    // null too instead of indexing a list.
    const ZTFormatDecriptionCategory *group = category(categoryIndex);
    return group ? group->formatAt(formatIndex) : nullptr;
}

bool ZTFormatDescriptionMgr::readFromStorage(ZTStorage *storage, int index)
{
    if (!storage->enterEntry(ZTStorageFields::EntryName("ZTFormatDescriptionMgr", index).text))
        return false;
    // Image resources come before the tree, the order writeToStorage uses; both sit at index 0
    // inside this entry.
    if (m_imageResources)
        m_imageResources->readFromStorage(storage, 0);
    m_rootCategory->readFromStorage(storage, 0);
    storage->leaveEntry();
    return true;
}

void ZTFormatDescriptionMgr::writeToStorage(ZTStorage *storage, int index)
{
    storage->beginEntry(ZTStorageFields::EntryName("ZTFormatDescriptionMgr", index).text);
    if (m_imageResources && m_imageResources->itemCount() > 0)
        m_imageResources->writeToStorage(storage, 0);
    m_rootCategory->writeToStorage(storage, 0);
    storage->leaveEntry();
}
