/*
 * Checks the writer's byte layout: the header at construction, the finished bytes of a small tree,
 * the tree offset recorded by finish, and a path that cannot be created. The same bytes are
 * expected whether the storage is finished explicitly, finished twice or only destroyed, and from
 * the memory writer too.
 */
#include "ContainerBytes.h"
#include "StorageTestSupport.h"
#include "ZTStorageHeader.h"

#include <QTemporaryDir>

#include <functional>

namespace {
std::string memoryBytes(const ZTStorageMemoryIO *io)
{
    return std::string(io->bytes().begin(), io->bytes().end());
}

// One group A_0 holding the integer x = 5: 20 header bytes, 8 data bytes,
// three 148-byte records.
std::string smallExampleBytes()
{
    return ContainerBytes()
        .header(28)
        .u64(5)
        .record(0, 0, "root", 1)
        .record(0, 0, "A_0", 1)
        .record(8, 20, "x", 0)
        .bytes();
}

void writeSmallExample(ZTStorage *storage)
{
    storage->beginEntry("A_0");
    storage->writeInt("x", 5);
    storage->leaveEntry();
}
}

TEST(ZTStorageWriter, HeaderIsWrittenAtConstructionWithPlaceholderOffset)
{
    auto *io = new ZTStorageMemoryIO;
    ZTRef<ZTStorage> storage = openStorage(io);
    // Construction alone writes magic, version 11 and the placeholder offset, and header() still
    // reports the offset as unknown.
    EXPECT_EQ(memoryBytes(io), ContainerBytes().magic().u64(11).u64(123).bytes());
    EXPECT_EQ(storage->header()->treeOffset(), ZTStorageHeader::UnknownTreeOffset);
}

TEST(ZTStorageWriter, SmallExampleMatchesByteForByteWhicheverWayItIsFinished)
{
    const std::string expected = smallExampleBytes();
    // 20 header bytes + 8 data bytes + 3 * 148 record bytes = 472.
    ASSERT_EQ(expected.size(), 472u);

    const std::pair<const char *, std::function<void(ZTRef<ZTStorage> &)>> endings[] = {
        {"explicit finish",
         [](ZTRef<ZTStorage> &storage) {
             storage->finish();
             storage.reset();
         }},
        {"finish twice",
         [](ZTRef<ZTStorage> &storage) {
             // A second finish must add nothing: the bytes still equal the single-finish result.
             storage->finish();
             storage->finish();
             storage.reset();
         }},
        {"destructor", [](ZTRef<ZTStorage> &storage) { storage.reset(); }},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto &[label, end] : endings) {
        SCOPED_TRACE(label);
        const QString path = folder.filePath(QString::fromUtf8(label) + ".fcfg");
        ZTRef<ZTStorage> storage = openFile(path, true);
        writeSmallExample(storage.get());
        end(storage);
        EXPECT_EQ(readFileBytes(path), expected);
    }
    EXPECT_EQ(writtenInMemory(writeSmallExample), expected);
}

TEST(ZTStorageWriter, FinishRecordsTheTreeOffsetInTheHeader)
{
    auto *io = new ZTStorageMemoryIO;
    ZTRef<ZTStorage> storage = openStorage(io);
    writeSmallExample(storage.get());
    storage->finish();
    // 28 is the 20-byte header plus x's 8 bytes, where the tree begins.
    EXPECT_EQ(storage->header()->treeOffset(), 28);
}

TEST(ZTStorageWriter, UnwritablePathLeavesNoFileAndDoesNotCrash)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("missing-folder/out.fcfg");
    // The folder is missing, so opening fails; the writes and finish must still return without
    // crashing.
    writeContainerFile(path, writeSmallExample);
    EXPECT_FALSE(QFile::exists(path));
}
