#include "ZTStorageEntry.h"

#include <cstdio>
#include <cstring>
#include <utility>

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
    std::vector<ZTRef<ZTStorageEntry>> doomed;
    doomed.swap(m_children);
    while (!doomed.empty()) {
        ZTRef<ZTStorageEntry> child = std::move(doomed.back());
        doomed.pop_back();
        if (child->retainCount() == 1) {
            for (ZTRef<ZTStorageEntry> &grandchild : child->m_children)
                doomed.push_back(std::move(grandchild));
            child->m_children.clear();
        }
    }
}

void ZTStorageEntry::setName(const char *name)
{
    snprintf(m_name, sizeof m_name, "%s", name ? name : "");
}

void ZTStorageEntry::appendChild(ZTStorageEntry *child)
{
    m_children.push_back(ZTRef<ZTStorageEntry>::adopt(child));
}

ZTStorageEntry *ZTStorageEntry::findChild(const char *name) const
{
    if (!name)
        return nullptr;
    for (const ZTRef<ZTStorageEntry> &child : m_children) {
        if (strncmp(child->m_name, name, NameCompareLength) == 0)
            return child.get();
    }
    return nullptr;
}
