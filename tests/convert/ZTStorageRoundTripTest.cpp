/*
 * Writes one sample tree through the file writer, reads it back with a fresh reader and checks
 * that tree and values match. The tests also cover how entries are entered and left, how byte
 * reads treat the caller's count, and whether the in-memory writer produces the same bytes. SetUp
 * captures the writer's records after finish, so each test compares the reader against what was
 * actually written.
 */
#include "StorageTestSupport.h"

#include <QTemporaryDir>

#include <cstring>

namespace {
const std::string LongName(127, 'n');

// Fixed-size text fields as the option lists store them: the text, NUL-padded.
template <size_t Size>
struct TextField {
    char bytes[Size] = {};
    // The array starts zeroed and strncpy copies at most Size - 1 bytes, so the last byte stays
    // NUL and the rest is padding.
    explicit TextField(const char *text = "") { strncpy(bytes, text, Size - 1); }
};

// A tree with nested groups, integers at the edges of the 32-bit range, fixed
// text fields, a name of the greatest length and repeated names.
void writeSample(ZTStorage *storage)
{
    const TextField<512> description("2 mbps");
    const TextField<128> name("ZTBitRateDescription");
    storage->beginEntry("Group_0");
    storage->writeBytes("m_strDescription", description.bytes, sizeof description.bytes);
    storage->writeInt("valueList_0", 2000000);
    storage->beginEntry("Inner_0");
    // 4294967295 is the largest unsigned 32-bit value, the edge the reader keeps.
    storage->writeInt("max", 4294967295LL);
    storage->writeInt("zero", 0);
    // Read back as 4294967294, since only the low 4 bytes return, unsigned.
    storage->writeInt("minusTwo", -2);
    storage->leaveEntry();
    storage->writeBytes(LongName.c_str(), name.bytes, sizeof name.bytes);
    // Both dup records are kept in order; lookups later find the first.
    storage->writeInt("dup", 1);
    storage->writeInt("dup", 2);
    storage->leaveEntry();
    // Two sibling groups with the same name both survive as separate entries.
    storage->beginEntry("Twin_0");
    storage->writeInt("which", 1);
    storage->leaveEntry();
    storage->beginEntry("Twin_0");
    storage->writeInt("which", 2);
    storage->leaveEntry();
}

class ZTStorageRoundTrip : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_path = m_folder.filePath("sample.fcfg");
        ZTRef<ZTStorage> writer = openFile(m_path, true);
        writeSample(writer.get());
        // finish completes the file before the tree is taken from the writer and before the writer
        // is dropped.
        writer->finish();
        m_written = treeRecords(writer->rootEntry());
        // The writer is dropped before the reader opens the same path.
        writer.reset();
        m_reader = openFile(m_path, false);
    }

    QTemporaryDir m_folder;
    QString m_path;
    std::vector<std::string> m_written;
    ZTRef<ZTStorage> m_reader;
};
}

TEST_F(ZTStorageRoundTrip, TreeReadsBackAsWritten)
{
    EXPECT_EQ(treeRecords(m_reader->rootEntry()), m_written);
    // Written order survives, duplicates and twin groups included.
    EXPECT_EQ(treeShape(m_reader->rootEntry()), "root[Group_0[m_strDescription,valueList_0,Inner_0[max,zero,minusTwo],"
                                                    + LongName + ",dup,dup],Twin_0[which],Twin_0[which]]");
}

TEST_F(ZTStorageRoundTrip, ValuesReadBackThroughNestedEntries)
{
    ZTStorage *storage = m_reader.get();
    ASSERT_TRUE(storage->enterEntry("Group_0"));
    // The buffer holds other text first, so a match proves readBytes replaced it.
    TextField<512> description("overwritten");
    storage->readBytes("m_strDescription", description.bytes, sizeof description.bytes);
    EXPECT_STREQ(description.bytes, "2 mbps");
    // The 512-byte field's padding comes back too, so its last byte is still NUL.
    EXPECT_EQ(description.bytes[511], '\0');
    EXPECT_EQ(storage->readInt("valueList_0"), 2000000);

    ASSERT_TRUE(storage->enterEntry("Inner_0"));
    EXPECT_EQ(storage->readInt("max"), 4294967295LL);
    EXPECT_EQ(storage->readInt("zero"), 0);
    // Only the low 4 bytes are read back, as an unsigned number.
    EXPECT_EQ(storage->readInt("minusTwo"), 4294967294LL);
    EXPECT_EQ(storage->readInt("absent"), -1);
    storage->leaveEntry();

    TextField<128> name;
    storage->readBytes(LongName.c_str(), name.bytes, sizeof name.bytes);
    EXPECT_STREQ(name.bytes, "ZTBitRateDescription");
    // With two records named dup, the first written wins.
    EXPECT_EQ(storage->readInt("dup"), 1);
    // Lookups see only the current entry's children.
    EXPECT_EQ(storage->readInt("which"), -1);
    storage->leaveEntry();

    ASSERT_TRUE(storage->enterEntry("Twin_0"));
    // Of the twin groups, enterEntry enters the first.
    EXPECT_EQ(storage->readInt("which"), 1);
    storage->leaveEntry();
    EXPECT_EQ(storage->currentEntry(), storage->rootEntry());
    // A leave too many stays at the root.
    storage->leaveEntry();
    EXPECT_EQ(storage->currentEntry(), storage->rootEntry());
    // Inner_0 is a child of Group_0, not of the root, so it cannot be entered from here.
    EXPECT_FALSE(storage->enterEntry("Inner_0"));
}

TEST_F(ZTStorageRoundTrip, ByteReadsTakeTheCallersCountAndMissingFieldsLeaveTheBuffer)
{
    ZTStorage *storage = m_reader.get();
    ASSERT_TRUE(storage->enterEntry("Group_0"));
    ASSERT_TRUE(storage->enterEntry("Inner_0"));

    // 16 bytes from "max" run on into "zero", which follows it in the data.
    unsigned char bytes[16];
    memset(bytes, 0xAA, sizeof bytes);
    storage->readBytes("max", bytes, sizeof bytes);
    // Each integer takes 8 bytes: max is ff ff ff ff then four zeros, and the next 8 bytes are
    // zero's value.
    const unsigned char maxThenZero[16] = {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(bytes, maxThenZero, sizeof bytes), 0);

    // Fewer bytes than stored: only those are replaced.
    memset(bytes, 0xAA, sizeof bytes);
    storage->readBytes("max", bytes, 2);
    EXPECT_EQ(bytes[1], 0xff);
    EXPECT_EQ(bytes[2], 0xAA);

    memset(bytes, 0xAA, sizeof bytes);
    storage->readBytes("absent", bytes, sizeof bytes);
    // A count running past the end of the file is refused as a whole rather than cut short.
    storage->readBytes("max", bytes, 1 << 20); // more than the file holds
    for (unsigned char byte : bytes)
        EXPECT_EQ(byte, 0xAA);
}

TEST(ZTStorageMemory, WritesTheSameBytesAsTheFileWriterAndReadsThemBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("sample.fcfg");
    writeContainerFile(path, writeSample);
    const std::string bytes = writtenInMemory(writeSample);
    // Both writers must produce identical bytes, and the memory reader must navigate them as the
    // file reader does.
    EXPECT_EQ(bytes, readFileBytes(path));

    ZTRef<ZTStorage> reader = readMemory(bytes);
    ASSERT_TRUE(reader->enterEntry("Group_0"));
    ASSERT_TRUE(reader->enterEntry("Inner_0"));
    EXPECT_EQ(reader->readInt("max"), 4294967295LL);
}
