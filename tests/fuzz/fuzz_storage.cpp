// Feeds arbitrary bytes to the storage reader, then visits the whole entry
// tree: every entry reachable by name is entered, every child is looked up
// and read as an integer and as bytes, by name and by entry.
#include "ZTRef.h"
#include "ZTStorage.h"
#include "ZTStorageEntry.h"
#include "ZTStorageMemoryIO.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
void readChildren(ZTStorage *storage, const ZTStorageEntry *entry)
{
    unsigned char buffer[512];
    for (int i = 0; i < entry->childCount(); ++i) {
        const ZTStorageEntry *child = entry->childAt(i);
        const int64_t count = child->dataSize() < static_cast<int64_t>(sizeof buffer)
                                  ? child->dataSize()
                                  : static_cast<int64_t>(sizeof buffer);
        storage->readInt(child->name());
        storage->readBytes(child->name(), buffer, count);
        storage->readInt(child);
        storage->readBytes(child, buffer, sizeof buffer);
    }
}

// Every entry comes from one whole record of the input.
void checkEntryCount(const ZTStorageEntry *root, size_t inputSize)
{
    size_t entries = 0;
    std::vector<const ZTStorageEntry *> stack{root};
    while (!stack.empty()) {
        const ZTStorageEntry *entry = stack.back();
        stack.pop_back();
        ++entries;
        for (int i = 0; i < entry->childCount(); ++i)
            stack.push_back(entry->childAt(i));
    }
    if (entries > 1 && entries * ZTStorage::EntryRecordSize > inputSize)
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ZTRef<ZTStorageMemoryIO> io =
        ZTRef<ZTStorageMemoryIO>::adopt(new ZTStorageMemoryIO(data, static_cast<int64_t>(size)));
    ZTRef<ZTStorage> storage = ZTRef<ZTStorage>::adopt(new ZTStorage(io.get()));
    checkEntryCount(storage->rootEntry(), size);

    // Depth-first through enterEntry/leaveEntry, as storable objects walk it.
    struct Visit {
        const ZTStorageEntry *entry;
        int nextChild;
    };
    std::vector<Visit> stack{{storage->rootEntry(), 0}};
    readChildren(storage.get(), storage->rootEntry());
    while (!stack.empty()) {
        Visit &top = stack.back();
        if (top.nextChild >= top.entry->childCount()) {
            stack.pop_back();
            storage->leaveEntry();
            continue;
        }
        const ZTStorageEntry *child = top.entry->childAt(top.nextChild++);
        // Later children with a repeated name are out of reach by name.
        if (storage->findEntry(child->name()) != child)
            continue;
        if (!storage->enterEntry(child->name()) || storage->currentEntry() != child)
            __builtin_trap();
        readChildren(storage.get(), child);
        stack.push_back({child, 0});
    }
    if (storage->currentEntry() != storage->rootEntry())
        __builtin_trap();
    return 0;
}
