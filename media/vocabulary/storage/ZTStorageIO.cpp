#include "ZTStorageIO.h"

#include "ZTStorage.h"
#include "ZTStorageBytes.h"
#include "ZTStorageEntry.h"

#include <cstring>
#include <vector>

namespace {

// One entry record: size (8), offset (8), name (128), child count (4).
struct EntryRecord {
    int64_t dataSize = 0;
    int64_t dataOffset = 0;
    char name[ZTStorageEntry::NameSize] = {};
    int32_t childCount = 0;
};

static_assert(8 + 8 + ZTStorageEntry::NameSize + 4 == ZTStorage::EntryRecordSize, "entry record layout");

bool readRecord(ZTStorageIO *io, EntryRecord *record)
{
    unsigned char bytes[ZTStorage::EntryRecordSize];
    if (io->read(bytes, sizeof bytes) != static_cast<int64_t>(sizeof bytes))
        return false;
    record->dataSize = ZTStorageBytes::loadLow32(bytes);
    record->dataOffset = ZTStorageBytes::loadLow32(bytes + 8);
    memcpy(record->name, bytes + 16, sizeof record->name);
    // The name comes from the file: it need not be terminated.
    record->name[sizeof record->name - 1] = '\0';
    record->childCount = static_cast<int32_t>(ZTStorageBytes::loadLE(bytes + 16 + ZTStorageEntry::NameSize, 4));
    return true;
}

void applyRecord(const EntryRecord &record, ZTStorageEntry *entry)
{
    entry->setName(record.name);
    entry->setDataSize(record.dataSize);
    entry->setDataOffset(record.dataOffset);
}

void writeRecord(ZTStorageIO *io, const ZTStorageEntry *entry)
{
    unsigned char bytes[ZTStorage::EntryRecordSize] = {};
    ZTStorageBytes::storeLE(bytes, static_cast<uint64_t>(entry->dataSize()), 8);
    ZTStorageBytes::storeLE(bytes + 8, static_cast<uint64_t>(entry->dataOffset()), 8);
    memcpy(bytes + 16, entry->name(), strnlen(entry->name(), ZTStorageEntry::NameSize - 1));
    ZTStorageBytes::storeLE(bytes + 16 + ZTStorageEntry::NameSize, static_cast<uint64_t>(entry->childCount()), 4);
    io->write(bytes, sizeof bytes);
}

}

void ZTStorageIO::readEntryTree(ZTStorageEntry *root, int64_t position)
{
    seek(position);
    EntryRecord record;
    if (!readRecord(this, &record))
        return;
    applyRecord(record, root);

    // Entries whose children are still to be read, with how many remain. A
    // child is created only once its whole record has been read, so a count
    // or a nesting the file cannot hold ends at the end of the bytes.
    struct Pending {
        ZTStorageEntry *entry;
        int32_t remaining;
    };
    std::vector<Pending> pending;
    if (record.childCount > 0)
        pending.push_back({root, record.childCount});
    while (!pending.empty()) {
        Pending &top = pending.back();
        if (top.remaining <= 0) {
            pending.pop_back();
            continue;
        }
        --top.remaining;
        ZTStorageEntry *parent = top.entry;
        if (!readRecord(this, &record))
            return;
        auto *child = new ZTStorageEntry(parent);
        applyRecord(record, child);
        parent->appendChild(child);
        if (record.childCount > 0)
            pending.push_back({child, record.childCount});
    }
}

void ZTStorageIO::writeEntryTree(ZTStorageEntry *root)
{
    // Pre-order without recursion: an entry's record, then its children's.
    struct Visit {
        const ZTStorageEntry *entry;
        int nextChild;
    };
    writeRecord(this, root);
    std::vector<Visit> stack{{root, 0}};
    while (!stack.empty()) {
        Visit &top = stack.back();
        if (top.nextChild >= top.entry->childCount()) {
            stack.pop_back();
            continue;
        }
        const ZTStorageEntry *child = top.entry->childAt(top.nextChild++);
        writeRecord(this, child);
        stack.push_back({child, 0});
    }
}
