/*
 * Holds one node of a tree of format categories, with its face ID, texts, subcategories and
 * formats, and saves it as a storage entry named by class and index. Reading and writing visit the
 * fields in the same order: face ID, texts, subcategories, then formats. Reading recurses into one
 * nested entry per subcategory.
 */
#include "ZTFormatDecriptionCategory.h"

#include "ZTFormatDescription.h"
#include "ZTOptionLists.h"
#include "ZTRef.h"
#include "ZTStorageFields.h"

#include <utility>

ZTFormatDecriptionCategory::ZTFormatDecriptionCategory(ZTFormatDecriptionCategory *parent)
    : m_faceID(0), m_parent(parent)
{
}

ZTFormatDecriptionCategory::~ZTFormatDecriptionCategory() = default;

ZTFormatDecriptionCategory *ZTFormatDecriptionCategory::subcategoryAt(int index) const
{
    // An index out of range gives null.
    if (index < 0 || index >= subcategoryCount())
        return nullptr;
    return m_subcategories[index].get();
}

ZTFormatDescription *ZTFormatDecriptionCategory::formatAt(int index) const
{
    if (index < 0 || index >= formatCount())
        return nullptr;
    return m_formats[index].get();
}

void ZTFormatDecriptionCategory::appendSubcategory(ZTFormatDecriptionCategory *category)
{
    // The category's parent is reset to this, and the caller's reference is taken over.
    category->m_parent = this;
    m_subcategories.push_back(ZTRef<ZTFormatDecriptionCategory>::adopt(category));
}

bool ZTFormatDecriptionCategory::readFromStorage(ZTStorage *storage, int index)
{
    // A missing entry returns false with nothing read; the subcategory loop below relies on this
    // to stop at the first absent index.
    if (!storage->enterEntry(ZTStorageFields::EntryName("ZTFormatDecriptionCategory", index).text))
        return false;
    m_faceID = static_cast<int>(storage->readInt("m_faceID"));
    m_texts.read(storage);
    // Subcategories are appended after any already held, because reading does not clear the lists.
    for (int position = 0;; ++position) {
        auto category = ZTRef<ZTFormatDecriptionCategory>::adopt(new ZTFormatDecriptionCategory(this));
        if (!category->readFromStorage(storage, position))
            break;
        m_subcategories.push_back(std::move(category));
    }
    ZTOptionLists::read(storage, m_formats);
    storage->leaveEntry();
    return true;
}

void ZTFormatDecriptionCategory::writeToStorage(ZTStorage *storage, int index)
{
    storage->beginEntry(ZTStorageFields::EntryName("ZTFormatDecriptionCategory", index).text);
    storage->writeInt("m_faceID", m_faceID);
    m_texts.write(storage);
    ZTOptionLists::write(storage, m_subcategories);
    ZTOptionLists::write(storage, m_formats);
    storage->leaveEntry();
}
