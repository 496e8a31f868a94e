/*
 * Implements the base of every option kind: a fixed 512-byte text field kept zero-padded and a
 * list of 64-bit values. The object is stored as an entry named "<class key>_<index>", with the
 * text as one member and one integer member per value. The class key comes from the virtual
 * storageClassName(), so each concrete option shares this reading and writing code and differs
 * only in its key and constructors.
 */
#include "ZTNumberList.h"

#include "ZTStorage.h"

#include <cstdio>
#include <cstring>

ZTNumberList::ZTNumberList()
{
    setDescription("");
}

ZTNumberList::ZTNumberList(const char *text)
{
    setDescription(text);
}

ZTNumberList::ZTNumberList(const ZTNumberList &other)
    : ZTObject(other), ZTStorageObject(other), m_valueList(other.m_valueList)
{
    // An empty source text is replaced by the source's default text, so the copy's stored
    // description is not left empty.
    setDescription(other.m_strDescription[0] ? other.m_strDescription : other.defaultDescription());
}

ZTNumberList::~ZTNumberList() = default;

const char *ZTNumberList::defaultDescription() const
{
    return "aaa x bbbb";
}

const char *ZTNumberList::storageClassName() const
{
    return "ZTNumberList";
}

ZTNumberList *ZTNumberList::clone() const
{
    return new ZTNumberList(*this);
}

void ZTNumberList::setDescription(const char *text)
{
    if (!text)
        text = "";
    // The field is stored whole: no stale or uninitialised bytes after the
    // text (memmove: text may be this field itself).
    const size_t length = strnlen(text, sizeof m_strDescription - 1);
    // Example: "720p" moves 4 bytes and zeroes bytes 4 to 511; strnlen stops at 511, so byte 511
    // is zero even for a longer text.
    memmove(m_strDescription, text, length);
    memset(m_strDescription + length, 0, sizeof m_strDescription - length);
}

const char *ZTNumberList::displayText() const
{
    return m_strDescription[0] ? m_strDescription : defaultDescription();
}

bool ZTNumberList::readFromStorage(ZTStorage *storage, int index)
{
    char entryName[512];
    snprintf(entryName, sizeof entryName, "%s_%d", storageClassName(), index);
    // A missing entry returns false and leaves the object as it was; list readers use this to stop
    // at the first absent index.
    if (!storage->enterEntry(entryName))
        return false;
    storage->readBytes("m_strDescription", m_strDescription, DescriptionSize);
    // The text comes from a file: keep it terminated whatever it held.
    m_strDescription[DescriptionSize - 1] = '\0';
    // Values are appended to any already held, so read into a fresh option; the loop ends at the
    // first missing "valueList_N".
    for (int position = 0;; ++position) {
        char valueName[512];
        snprintf(valueName, sizeof valueName, "%s_%d", "valueList", position);
        if (!storage->findEntry(valueName))
            break;
        m_valueList.push_back(storage->readInt(valueName));
    }
    storage->leaveEntry();
    return true;
}

void ZTNumberList::writeToStorage(ZTStorage *storage, int index)
{
    char entryName[512];
    snprintf(entryName, sizeof entryName, "%s_%d", storageClassName(), index);
    storage->beginEntry(entryName);
    storage->writeBytes("m_strDescription", m_strDescription, DescriptionSize);
    for (size_t position = 0; position < m_valueList.size(); ++position) {
        char valueName[512];
        snprintf(valueName, sizeof valueName, "%s_%d", "valueList", static_cast<int>(position));
        storage->writeInt(valueName, m_valueList[position]);
    }
    storage->leaveEntry();
}
