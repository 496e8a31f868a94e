/*
 * Builds container bytes by hand with ContainerBytes and checks how ZTStorage reads them, each
 * case run once over memory and once over a file so both readers must agree. A header starts
 * either with the magic, a version and a tree offset, or in the legacy form with a version and the
 * offset alone. The tree is a pre-order list of records, each giving data size, data offset, name
 * and child count. Malformed, truncated or out-of-range input yields as much of the tree as the
 * bytes hold, down to a bare root, and reads that fall outside the file leave their targets
 * untouched.
 */
#include "ContainerBytes.h"
#include "StorageTestSupport.h"
#include "ZTStorageHeader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <functional>
#include <memory>

namespace {
// Runs check on a storage reading bytes from memory, then from a file.
void checkBothReaders(const std::string &bytes, const std::function<void(ZTStorage *)> &check)
{
    {
        SCOPED_TRACE("memory");
        // The storage returned by readMemory lives until the end of this full expression, long
        // enough for check.
        check(readMemory(bytes).get());
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("input.fcfg");
    writeFileBytes(path, bytes);
    SCOPED_TRACE("file");
    // false opens the file for reading, the same flag the round-trip reader uses.
    check(openFile(path, false).get());
}

// A tree holding only x, whose value 5 sits at dataOffset.
ContainerBytes &appendTreeWithX(ContainerBytes &bytes, uint64_t dataOffset)
{
    // record takes data size, data offset, name and child count; x holds 8 bytes.
    return bytes.record(0, 0, "root", 1).record(8, dataOffset, "x", 0);
}

std::string currentLayout(uint64_t version, uint64_t treeOffset)
{
    ContainerBytes bytes;
    bytes.magic().u64(version).u64(treeOffset).u64(5);
    // Magic, version and tree offset take 20 bytes, so the value 5 sits at 20 and the tree starts
    // at 28.
    return appendTreeWithX(bytes, 20).bytes();
}

std::string legacyLayout(uint64_t version)
{
    ContainerBytes bytes;
    bytes.u64(version).u64(24).u64(5);
    // The legacy header is version and tree offset, 16 bytes, so 5 sits at 16 and the tree at 24.
    return appendTreeWithX(bytes, 16).bytes();
}

struct HeaderCase {
    const char *label;
    std::string bytes;
    std::string shape;
    int64_t x;
};
}

TEST(ZTStorageReader, HeaderLayouts)
{
    // Taken together: with the magic any version is read, while the legacy form is accepted only
    // for version 11; version and tree offset count by their low 32 bits, so 28 + 2^32 still finds
    // the tree at 28; an offset past the end or a header cut short gives a bare root, where
    // readInt reports -1.
    const HeaderCase cases[] = {
        {"zero bytes", "", "root", -1},
        {"shorter than the magic", "fc", "root", -1},
        {"current layout", currentLayout(11, 28), "root[x]", 5},
        {"magic with version 0", currentLayout(0, 28), "root[x]", 5},
        {"magic with version 999", currentLayout(999, 28), "root[x]", 5},
        {"tree offset beyond 32 bits", currentLayout(11, 28 + (1ULL << 32)), "root[x]", 5},
        {"tree offset past the end", currentLayout(11, 4000), "root", -1},
        {"truncated current header", ContainerBytes().magic().u64(11).u32(28).bytes(), "root", -1},
        {"legacy version 11", legacyLayout(11), "root[x]", 5},
        {"legacy version 11 in the low 32 bits", legacyLayout(11 + (7ULL << 32)), "root[x]", 5},
        {"legacy version 10", legacyLayout(10), "root", -1},
        {"legacy version 12", legacyLayout(12), "root", -1},
        {"truncated legacy header", ContainerBytes().u64(11).u32(24).bytes(), "root", -1},
    };
    for (const HeaderCase &test : cases) {
        SCOPED_TRACE(test.label);
        checkBothReaders(test.bytes, [&](ZTStorage *storage) {
            EXPECT_EQ(treeShape(storage->rootEntry()), test.shape);
            EXPECT_EQ(storage->readInt("x"), test.x);
        });
    }
}

TEST(ZTStorageReader, UnreadablePathsGiveAnEmptyTree)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writeFileBytes(folder.filePath("empty.fcfg"), "");
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.fcfg"));
    // A missing file, an empty one and a folder all open, yet hold only the root.
    for (const char *name : {"missing.fcfg", "empty.fcfg", "folder.fcfg"}) {
        SCOPED_TRACE(name);
        ZTRef<ZTStorage> storage = openFile(folder.filePath(name), false);
        EXPECT_EQ(treeShape(storage->rootEntry()), "root");
        EXPECT_FALSE(storage->enterEntry("A_0"));
        EXPECT_EQ(storage->readInt("x"), -1);
    }
}

TEST(ZTStorageReader, MalformedTreesEndWithWhatTheFileHolds)
{
    const std::string unterminated(128, 'z');
    const struct {
        const char *label;
        ContainerBytes tree;
        std::string shape;
    } cases[] = {
        {"pre-order siblings after a nested child",
         ContainerBytes().record(0, 0, "root", 2).record(0, 0, "a", 1).record(0, 0, "b", 0).record(0, 0, "c", 0),
         "root[a[b],c]"},
        {"last record cut short",
         ContainerBytes().record(0, 0, "root", 2).record(0, 0, "a", 0).record(0, 0, "b", 0).raw(std::string(40, 'q')),
         "root[a,b]"},
        {"root record cut short", ContainerBytes().u64(0).u64(0).name("root"), "root"},
        {"child count 2^31-1", ContainerBytes().record(0, 0, "root", 0x7fffffff).record(0, 0, "a", 0), "root[a]"},
        {"negative child count", ContainerBytes().record(0, 0, "top", -5).record(0, 0, "a", 0), "top"},
        {"nesting that runs to the end of the file",
         ContainerBytes().record(0, 0, "root", 1).record(0, 0, "a", 1).record(0, 0, "b", 0x7fffffff), "root[a[b]]"},
        {"name without terminator", ContainerBytes().record(0, 0, "root", 1).record(0, 0, unterminated, 0),
         "root[" + std::string(127, 'z') + "]"},
    };
    // The cases show reading stops at the end of the bytes: a child count larger than what follows
    // keeps the records present, a negative count gives no children, a short final record is
    // dropped, and a 128-byte name without NUL is cut to 127 characters.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.label);
        // header(20) puts the tree directly after the header, with no data in between.
        const std::string bytes = ContainerBytes().header(20).raw(test.tree.bytes()).bytes();
        checkBothReaders(bytes, [&](ZTStorage *storage) { EXPECT_EQ(treeShape(storage->rootEntry()), test.shape); });
    }
}

TEST(ZTStorageReader, NestingAsDeepAsTheFileIsReadAndReleasedWithoutRecursion)
{
    // Each record claims one child; the last one's child is missing, so the chain has depth - 1
    // links below the root.
    const int depth = 100000;
    ContainerBytes bytes;
    bytes.header(20);
    for (int level = 0; level < depth; ++level)
        bytes.record(0, 0, "n", 1);
    // A small stack: reading or releasing by recursion would overflow it.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        checkBothReaders(bytes.bytes(), [&](ZTStorage *storage) {
            int levels = 0;
            // Follows first children down to a leaf, counting links.
            for (const ZTStorageEntry *entry = storage->rootEntry(); entry->childCount() > 0; entry = entry->childAt(0))
                ++levels;
            EXPECT_EQ(levels, depth - 1);
            EXPECT_STREQ(storage->rootEntry()->name(), "n");
        });
    }));
    // 1 MiB for 100000 levels leaves about 10 bytes per level, far less than a recursive frame
    // needs.
    thread->setStackSize(1 << 20);
    thread->start();
    thread->wait();
}

TEST(ZTStorageReader, ValuesOutsideTheFileLeaveTargetsAndLaterReadsIntact)
{
    ContainerBytes bytes;
    bytes.header(28).u64(5);
    const uint64_t treeOffset = 28;
    // 28 + 7 * 148 = 1064 bytes: header, one 8-byte value and seven records, with nothing after
    // them.
    const uint64_t fileSize = treeOffset + 7 * ContainerBytes::RecordSize;
    // "far" points past the end; "tail" starts 2 bytes before the end so its 8 bytes overrun;
    // "high" and "huge" keep only the low 32 bits of offset and size, so high reads at 20 and
    // huge's size becomes 4294967295 yet still reads 5; "group" has size 0 and offset 0.
    bytes.record(0, 0, "root", 6)
        .record(8, 0xfffffff0, "far", 0)
        .record(8, fileSize - 2, "tail", 0)
        .record(8, 20 + (1ULL << 32), "high", 0)
        .record(~0ULL, 20, "huge", 0)
        .record(0, 0, "group", 0)
        .record(8, 20, "ok", 0);
    ASSERT_EQ(bytes.size(), fileSize);

    checkBothReaders(bytes.bytes(), [](ZTStorage *storage) {
        // Nothing to read: the integer starts from zero and stays there.
        EXPECT_EQ(storage->readInt("far"), 0);
        EXPECT_EQ(storage->readInt("tail"), 0);
        unsigned char buffer[8];
        memset(buffer, 0x5A, sizeof buffer);
        storage->readBytes("far", buffer, sizeof buffer);
        storage->readBytes("tail", buffer, sizeof buffer);
        // readBytes wrote nothing for either out-of-range field, so the 0x5A fill survives.
        for (unsigned char byte : buffer)
            EXPECT_EQ(byte, 0x5A);

        // The failed reads before must not upset later ones.
        EXPECT_EQ(storage->readInt("ok"), 5);
        EXPECT_EQ(storage->readInt("high"), 5);
        EXPECT_EQ(storage->readInt("huge"), 5);
        EXPECT_EQ(storage->findEntry("huge")->dataSize(), 4294967295LL);
        EXPECT_EQ(storage->findEntry("high")->dataOffset(), 20);
        // The stored size is not consulted: a group reads from offset 0.
        EXPECT_EQ(storage->readInt("group"), 0x67666366);
    });
}
