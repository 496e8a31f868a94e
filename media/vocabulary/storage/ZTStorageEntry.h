#pragma once

#include "ZTObject.h"
#include "ZTRef.h"

#include <cstdint>
#include <vector>

// One named node of a storage container's entry tree. A data entry points at
// its value in the data area; a group entry (size 0, offset 0) has children.
class ZTStorageEntry : public ZTObject {
public:
    static constexpr int NameSize = 128;
    // Looked-up names are compared over at most this many characters.
    static constexpr int NameCompareLength = 512;

    explicit ZTStorageEntry(ZTStorageEntry *parent = nullptr, const char *name = "");
    ~ZTStorageEntry() override;

    ZTStorageEntry *parent() const { return m_parent; }
    const char *name() const { return m_name; }
    void setName(const char *name);
    int64_t dataOffset() const { return m_dataOffset; }
    void setDataOffset(int64_t offset) { m_dataOffset = offset; }
    int64_t dataSize() const { return m_dataSize; }
    void setDataSize(int64_t size) { m_dataSize = size; }

    // Takes over the caller's reference to child.
    void appendChild(ZTStorageEntry *child);
    int childCount() const { return static_cast<int>(m_children.size()); }
    ZTStorageEntry *childAt(int index) const { return m_children[index].get(); }
    // First child of that name.
    ZTStorageEntry *findChild(const char *name) const;

private:
    ZTStorageEntry(const ZTStorageEntry &) = delete;
    ZTStorageEntry &operator=(const ZTStorageEntry &) = delete;

    // Used on one thread at a time: the one reading or writing the file.
    ZTStorageEntry *m_parent;
    char m_name[NameSize];
    int64_t m_dataOffset;
    int64_t m_dataSize;
    std::vector<ZTRef<ZTStorageEntry>> m_children;
};
