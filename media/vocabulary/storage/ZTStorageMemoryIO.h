#pragma once

#include "ZTStorageIO.h"

#include <vector>

// A storage stream over bytes in memory: reading a copy of given bytes, or
// writing into a buffer that grows as needed. Lets containers be built and
// parsed without files.
class ZTStorageMemoryIO : public ZTStorageIO {
public:
    // Writing into an empty buffer.
    ZTStorageMemoryIO();
    // Reading a copy of count bytes.
    ZTStorageMemoryIO(const void *bytes, int64_t count);

    void seek(int64_t position) override;
    int64_t tell() override { return m_position; }
    void write(const void *bytes, int64_t count) override;
    int64_t read(void *bytes, int64_t count) override;
    bool isWriting() const override { return m_writing; }
    void flush() override {}
    int64_t size() override;

    // Everything written so far (or the bytes being read).
    const std::vector<unsigned char> &bytes() const { return m_bytes; }

private:
    // Used on one thread at a time: the one reading or writing the file.
    bool m_writing;
    std::vector<unsigned char> m_bytes;
    int64_t m_position;
};
