#pragma once

#include "ZTObject.h"

#include <cstdint>

class ZTStorageEntry;

// Byte stream under a storage container, open either for reading or for
// writing. A read that cannot deliver every byte asked for delivers none and
// leaves the target bytes as they were.
class ZTStorageIO : public ZTObject {
public:
    ~ZTStorageIO() override = default;

    virtual void seek(int64_t position) = 0;
    virtual int64_t tell() = 0;
    virtual void write(const void *bytes, int64_t count) = 0;
    // count when all bytes were read, else 0 with bytes untouched.
    virtual int64_t read(void *bytes, int64_t count) = 0;
    // Seeks to position and reads one entry record into root (its size,
    // offset and name are replaced), appending its descendants. Works on any
    // bytes: reading stops at the first incomplete record, keeping what was
    // read, and memory grows only with the records actually present.
    virtual void readEntryTree(ZTStorageEntry *root, int64_t position);
    // Writes root and all descendants as records (pre-order) at the current
    // position.
    virtual void writeEntryTree(ZTStorageEntry *root);
    virtual bool isWriting() const = 0;
    virtual void flush() = 0;
    // Total size of the underlying stream when reading; -1 when unknown.
    virtual int64_t size() = 0;
};
