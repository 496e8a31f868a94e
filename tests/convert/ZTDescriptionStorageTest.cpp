/*
 * Round-trips video, audio and number-list descriptions through an in-memory storage container, to
 * pin what is saved and how reads handle missing, gapped or oversized data. written builds a
 * storage over a memory IO, lets the test write, finishes it and returns the bytes. reader wraps
 * those bytes in a new memory IO for reading. Entries are named by class and index, so a
 * description written under index 3 is found only under 3. The hand-written entries in the later
 * tests imitate files with gaps or unterminated text.
 */
#include "ZTAudioDescription.h"
#include "ZTBitRateDescription.h"
#include "ZTChannelDescription.h"
#include "ZTFrameRateDescription.h"
#include "ZTRef.h"
#include "ZTResolutionDescription.h"
#include "ZTSampleRateDescription.h"
#include "ZTStorage.h"
#include "ZTStorageMemoryIO.h"
#include "ZTVideoDescription.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {
// Writes with `write` into a memory container and returns its bytes.
std::vector<unsigned char> written(const std::function<void(ZTStorage *)> &write)
{
    auto io = ZTRef<ZTStorageMemoryIO>::adopt(new ZTStorageMemoryIO);
    {
        auto storage = ZTRef<ZTStorage>::adopt(new ZTStorage(io.get()));
        write(storage.get());
        storage->finish();
    }
    return io->bytes();
}

ZTRef<ZTStorage> reader(const std::vector<unsigned char> &bytes)
{
    auto io = ZTRef<ZTStorageMemoryIO>::adopt(new ZTStorageMemoryIO(bytes.data(), static_cast<int64_t>(bytes.size())));
    return ZTRef<ZTStorage>::adopt(new ZTStorage(io.get()));
}
}

TEST(ZTDescriptionStorage, VideoRoundTripKeepsOptionsAndOnlyTheStoredScalars)
{
    ZTVideoDescription original;
    original.setCodec(102);
    original.setSampleAspectRatio(4, 3);
    original.setWidth(1920);     // not stored: sizes always come from the options
    original.setTimeBase(1, 30); // not stored either
    original.appendResolutionOption(new ZTResolutionDescription(0, 0, "Auto"));
    original.appendResolutionOption(new ZTResolutionDescription(1280, 720, "1280x720(16:9 720p)"));
    original.appendBitRateOption(new ZTBitRateDescription(0, "Auto"));
    original.appendFrameRateOption(new ZTFrameRateDescription(1, 25, "25 FPS"));
    original.setResolutionIndex(1);

    // Index 3 rather than 0, so the following read under index 0 has to miss.
    const auto bytes = written([&](ZTStorage *storage) { original.writeToStorage(storage, 3); });
    auto storage = reader(bytes);
    ZTVideoDescription loaded;
    EXPECT_FALSE(loaded.readFromStorage(storage.get(), 0)) << "stored under index 3 only";
    ASSERT_TRUE(loaded.readFromStorage(storage.get(), 3));
    EXPECT_EQ(loaded.codec(), 102);
    EXPECT_EQ(loaded.sampleAspectRatioNum(), 4);
    EXPECT_EQ(loaded.sampleAspectRatioDen(), 3);
    // Width was set to 1920 but reads back as the WidthFromOptions marker, and the time base
    // numerator reads back as 0, because neither is stored.
    EXPECT_EQ(loaded.rawWidth(), ZTVideoDescription::WidthFromOptions);
    EXPECT_EQ(loaded.rawTimeBaseNum(), 0);
    // The chosen resolution index 1 is not restored; it reads back as 0.
    EXPECT_EQ(loaded.resolutionIndex(), 0);
    ASSERT_EQ(loaded.resolutionOptionCount(), 2);
    EXPECT_STREQ(loaded.resolutionOptionAt(1)->description(), "1280x720(16:9 720p)");
    EXPECT_EQ(loaded.bitRateOptionCount(), 1);
    ASSERT_EQ(loaded.frameRateOptionCount(), 1);
    // With no stored time base, the denominator comes from the one frame-rate option, 25 FPS
    // stored as 1/25.
    EXPECT_EQ(loaded.timeBaseDen(), 25);
    loaded.setResolutionIndex(1);
    // Selecting index 1 makes width follow the 1280x720 option.
    EXPECT_EQ(loaded.width(), 1280);
    // This checks that the reader has left its own entry, so a following read does not start
    // inside it.
    EXPECT_EQ(storage->currentEntry(), storage->rootEntry()) << "the reader must leave its entry";
}

TEST(ZTDescriptionStorage, AudioRoundTripKeepsItsThreeLists)
{
    ZTAudioDescription original;
    original.setCodec(18);
    original.appendSampleRateOption(new ZTSampleRateDescription(0, "Auto"));
    original.appendSampleRateOption(new ZTSampleRateDescription(48000, "48 khz"));
    original.appendBitRateOption(new ZTBitRateDescription(128000, "128 kbps"));
    original.appendChannelOption(new ZTChannelDescription(3, "STEREO"));

    const auto bytes = written([&](ZTStorage *storage) { original.writeToStorage(storage, 0); });
    auto storage = reader(bytes);
    ZTAudioDescription loaded;
    ASSERT_TRUE(loaded.readFromStorage(storage.get(), 0));
    EXPECT_EQ(loaded.codec(), 18);
    EXPECT_EQ(loaded.sampleRateOptionCount(), 2);
    // With no index set, bitRate comes from the single bit-rate option, 128000.
    EXPECT_EQ(loaded.bitRate(), 128000);
    ASSERT_EQ(loaded.channelOptionCount(), 1);
    EXPECT_EQ(loaded.channelOptionAt(0)->valueAt(0), 3);
    loaded.setSampleRateIndex(1);
    // The sample rate follows the selected option: index 1 gives 48000, after Auto at index 0.
    EXPECT_EQ(loaded.sampleRate(), 48000);
}

TEST(ZTDescriptionStorage, StoredDescriptionWithoutResolutionsKeepsTheMarkers)
{
    // Only the codec id is written, so the option lists and aspect ratio are absent.
    const auto bytes = written([](ZTStorage *storage) {
        storage->beginEntry("ZTVideoDescription_0");
        storage->writeInt("m_codecID", 105);
        storage->leaveEntry();
    });
    auto storage = reader(bytes);
    ZTVideoDescription loaded;
    ASSERT_TRUE(loaded.readFromStorage(storage.get(), 0));
    EXPECT_EQ(loaded.codec(), 105);
    // With no resolution options, width and height read as 320 and 160.
    EXPECT_EQ(loaded.width(), 320);
    EXPECT_EQ(loaded.height(), 160);
    // Missing members read as -1 and are kept as such.
    EXPECT_EQ(loaded.sampleAspectRatioNum(), -1);
}

TEST(ZTDescriptionStorage, ValueListEndsAtTheFirstGap)
{
    // The rest of the 512-byte buffer is zero-filled, so the text ends after "gap".
    char text[512] = "gap";
    const auto bytes = written([&](ZTStorage *storage) {
        storage->beginEntry("ZTNumberList_0");
        storage->writeBytes("m_strDescription", text, sizeof text);
        // valueList_1 is never written, so reading stops after index 0 and 33 is not loaded.
        storage->writeInt("valueList_0", 11);
        storage->writeInt("valueList_2", 33);
        storage->leaveEntry();
    });
    auto storage = reader(bytes);
    ZTNumberList loaded;
    ASSERT_TRUE(loaded.readFromStorage(storage.get(), 0));
    EXPECT_STREQ(loaded.description(), "gap");
    ASSERT_EQ(loaded.valueCount(), 1);
    EXPECT_EQ(loaded.valueAt(0), 11);
}

TEST(ZTDescriptionStorage, UnterminatedTextFromAFileIsCutSafely)
{
    char text[512];
    // 512 bytes with no zero anywhere.
    memset(text, 'z', sizeof text);
    const auto bytes = written([&](ZTStorage *storage) {
        storage->beginEntry("ZTBitRateDescription_0");
        storage->writeBytes("m_strDescription", text, sizeof text);
        storage->leaveEntry();
    });
    auto storage = reader(bytes);
    ZTBitRateDescription loaded;
    ASSERT_TRUE(loaded.readFromStorage(storage.get(), 0));
    // The loaded text is cut to 511 characters, so a terminator fits in the 512 bytes that were
    // written.
    EXPECT_EQ(strlen(loaded.description()), 511u);
}
