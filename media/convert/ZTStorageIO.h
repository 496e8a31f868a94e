#pragma once

#include "ZTObject.h"

#include <cstdint>

class ZTStorageEntry;

// Byte stream under a storage container, open either for reading or for
// writing. Failed reads leave the target bytes as they were.
class ZTStorageIO : public ZTObject {
public:
    ~ZTStorageIO() override = default;

    virtual void seek(int64_t position) = 0;
    virtual int64_t tell() = 0;
    virtual void write(const void *bytes, int64_t count) = 0;
    // Number of bytes actually read (0 at the end or after a failure).
    virtual int64_t read(void *bytes, int64_t count) = 0;
    // Seeks to position and reads one entry record into root (its size,
    // offset and name are replaced), appending its children recursively.
    virtual void readEntryTree(ZTStorageEntry *root, int64_t position) = 0;
    // Writes root and all descendants as records at the current position.
    virtual void writeEntryTree(ZTStorageEntry *root) = 0;
    virtual bool isWriting() const = 0;
    virtual void flush() = 0;
    // Total size of the underlying stream when reading; -1 when unknown.
    virtual int64_t size() = 0;
};
