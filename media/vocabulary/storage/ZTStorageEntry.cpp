#include "ZTStorageEntry.h"

#include <cstdio>
#include <cstring>

ZTStorageEntry::ZTStorageEntry(ZTStorageEntry *parent, const char *name)
    : m_parent(parent), m_dataOffset(0), m_dataSize(0)
{
    setName(name);
}

ZTStorageEntry::~ZTStorageEntry()
{
    // A tree read from a file can be nested as deeply as the file allows:
    // release it level by level instead of recursing. Descendants of a child
    // that someone else still holds stay with that child.
    std::vector<ZTStorageEntry *> doomed;
    doomed.swap(m_children);
    while (!doomed.empty()) {
        ZTStorageEntry *child = doomed.back();
        doomed.pop_back();
        if (child->retainCount() == 1) {
            doomed.insert(doomed.end(), child->m_children.begin(), child->m_children.end());
            child->m_children.clear();
        }
        child->release();
    }
}

void ZTStorageEntry::setName(const char *name)
{
    snprintf(m_name, sizeof m_name, "%s", name ? name : "");
}

void ZTStorageEntry::appendChild(ZTStorageEntry *child)
{
    m_children.push_back(child);
}

ZTStorageEntry *ZTStorageEntry::findChild(const char *name) const
{
    if (!name)
        return nullptr;
    for (ZTStorageEntry *child : m_children) {
        if (strncmp(child->m_name, name, NameCompareLength) == 0)
            return child;
    }
    return nullptr;
}
