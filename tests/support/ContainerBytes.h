#pragma once

#include <cstdint>
#include <string>

// Storage-container bytes laid out field by field, so that tests state exact
// layouts (and broken ones) without going through the writer.
class ContainerBytes {
public:
    static const int RecordSize = 148;

    ContainerBytes &raw(const std::string &bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    ContainerBytes &magic() { return raw("fcfg"); }
    ContainerBytes &u32(uint32_t value) { return little(value, 4); }
    ContainerBytes &u64(uint64_t value) { return little(value, 8); }
    // A 128-byte name field: the text, NUL-padded (or cut to 128 bytes).
    ContainerBytes &name(const std::string &text)
    {
        std::string field = text.substr(0, 128);
        field.resize(128, '\0');
        return raw(field);
    }
    ContainerBytes &record(uint64_t size, uint64_t offset, const std::string &entryName, int32_t children)
    {
        return u64(size).u64(offset).name(entryName).u32(static_cast<uint32_t>(children));
    }
    // The current header of a file whose tree starts at treeOffset.
    ContainerBytes &header(uint64_t treeOffset) { return magic().u64(11).u64(treeOffset); }

    const std::string &bytes() const { return m_bytes; }
    uint64_t size() const { return m_bytes.size(); }

private:
    ContainerBytes &little(uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            m_bytes += static_cast<char>((value >> (8 * i)) & 0xff);
        return *this;
    }

    std::string m_bytes;
};
