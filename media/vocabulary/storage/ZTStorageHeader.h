#pragma once

#include "ZTObject.h"

#include <cstdint>

// The fixed start of a storage container: magic "fcfg", version, and the
// absolute offset of the entry tree.
class ZTStorageHeader : public ZTObject {
public:
    static constexpr int64_t CurrentVersion = 11;
    // Placeholder written until the real tree offset is known.
    static constexpr int64_t UnknownTreeOffset = 123;

    ZTStorageHeader();

    int64_t version() const { return m_version; }
    void setVersion(int64_t version) { m_version = version; }
    int64_t treeOffset() const { return m_treeOffset; }
    void setTreeOffset(int64_t offset) { m_treeOffset = offset; }
    const char *magic() const { return m_magic; }

private:
    // Used on one thread at a time: the one reading or writing the file.
    int64_t m_version;
    int64_t m_treeOffset;
    char m_magic[4];
};
