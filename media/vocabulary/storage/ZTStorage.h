#pragma once

#include "ZTObject.h"
#include "ZTRef.h"

#include <cstdint>

class ZTStorageEntry;
class ZTStorageHeader;
class ZTStorageIO;

// Reader and writer of the storage container: a header, a data area of raw
// values, and an entry tree of named values written after the data.
// Opened for reading (the whole tree is loaded by the constructor) or for
// writing, as the stream is. Names are looked up among the children of the
// current entry only.
class ZTStorage : public ZTObject {
public:
    static constexpr int EntryRecordSize = 148;

    // Takes its own reference to io.
    explicit ZTStorage(ZTStorageIO *io);
    ~ZTStorage() override;

    ZTStorageEntry *rootEntry() const { return m_root.get(); }
    ZTStorageEntry *currentEntry() const { return m_current; }
    ZTStorageHeader *header() const { return m_header.get(); }

    // Reading.
    ZTStorageEntry *findEntry(const char *name) const;
    bool enterEntry(const char *name);
    // Back to the parent; at the root it stays at the root.
    void leaveEntry();
    // -1 when the child is missing; otherwise the first 4 bytes of its value
    // as an unsigned 32-bit number (0 when they lie outside the file).
    int64_t readInt(const char *name);
    // Reads count bytes of the child's value; a missing child, or a value
    // that does not hold count bytes, leaves buffer as is.
    void readBytes(const char *name, void *buffer, int64_t count);
    // The same for an entry already found (any entry of this storage's tree).
    int64_t readInt(const ZTStorageEntry *entry);
    void readBytes(const ZTStorageEntry *entry, void *buffer, int64_t count);

    // Writing.
    void beginEntry(const char *name);
    void writeInt(const char *name, int64_t value);
    void writeBytes(const char *name, const void *bytes, int64_t count);
    // Writes the entry tree after the data and stores its offset at byte 12,
    // so that readers accept the file. Call once, when all values are written;
    // later calls do nothing. A writing storage destroyed without it finishes
    // in its destructor, so a dropped writer still leaves a readable file.
    void finish();

private:
    ZTStorage(const ZTStorage &) = delete;
    ZTStorage &operator=(const ZTStorage &) = delete;

    // Used on one thread at a time: the one reading or writing the file.
    ZTRef<ZTStorageIO> m_io;
    ZTRef<ZTStorageEntry> m_root;
    // Borrowed: m_root or one of its descendants.
    ZTStorageEntry *m_current;
    ZTRef<ZTStorageHeader> m_header;
    int64_t m_writePosition;
    bool m_finished;
};
