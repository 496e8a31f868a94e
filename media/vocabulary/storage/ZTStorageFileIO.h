#pragma once

#include "ZTStorageIO.h"

#include <fstream>

// A storage stream over a file: writing truncates it, reading opens it as is.
// A file that fails to open leaves the stream failed: reads deliver nothing.
class ZTStorageFileIO : public ZTStorageIO {
public:
    // path: UTF-8 bytes.
    ZTStorageFileIO(const char *path, bool writing);
    ~ZTStorageFileIO() override;

    void seek(int64_t position) override;
    int64_t tell() override;
    void write(const void *bytes, int64_t count) override;
    int64_t read(void *bytes, int64_t count) override;
    bool isWriting() const override { return m_writing; }
    void flush() override;
    int64_t size() override;

private:
    // Used on one thread at a time: the one reading or writing the file.
    bool m_writing;
    // Bytes of the file when reading, measured at open; -1 otherwise.
    int64_t m_size;
    std::ifstream m_in;
    std::ofstream m_out;
};
