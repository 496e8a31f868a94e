/*
 * Pins the option lists that codec metas offer. It checks the full H.264 video and AAC audio
 * families entry for entry, then the lengths and telltale entries of lists cut from or assembled
 * out of those families. It then checks that prefix cuts match their family exactly, and that VP9
 * repeats VP8. Every list is read through listOfCodec, which creates a meta for one call and reads
 * a single list kind from it. Each expected Option is written as its description followed by its
 * values, so a changed label fails a test just as a changed number does.
 */
#include "CodecOptions.h"

#include "ZTCodecCatalog.h"
#include "ZTRef.h"

#include <gtest/gtest.h>

namespace {
// A new meta is created and released on every call, so no list read depends on an earlier one.
std::vector<Option> listOfCodec(int codec, ListKind kind)
{
    auto meta = ZTRef<ZTCodecMeta>::adopt(createCodecMeta(codec));
    return listOf(meta.get(), kind);
}
}

TEST(ZTCodecMetaLists, H264OffersTheFullVideoFamily)
{
    // Resolution values are width then height: 16 sizes plus Auto.
    const std::vector<Option> resolutions = {
        {"Auto", {0, 0}},
        {"320x240", {320, 240}},
        {"360x270", {360, 270}},
        {"480x360", {480, 360}},
        {"640x480(4:3 480p)", {640, 480}},
        {"854x480(16:9 480p)", {854, 480}},
        {"1024x768", {1024, 768}},
        {"1280x720(16:9 720p)", {1280, 720}},
        {"1280x1024", {1280, 1024}},
        {"1920x1080(FHD)", {1920, 1080}},
        {"1920x1440", {1920, 1440}},
        {"3840x2160(UHD)", {3840, 2160}},
        {"4096x2160(DIC 4K)", {4096, 2160}},
        {"5120x2160(5K)", {5120, 2160}},
        {"5120x2880(Mac 5K)", {5120, 2880}},
        {"7680x4320(8K)", {7680, 4320}},
        {"8192x4320(8K)", {8192, 4320}},
    };
    const std::vector<Option> bitRates = {
        {"Auto", {0}},           {"640 kbps", {640000}},    {"1.2 mbps", {1200000}},   {"1.5 mbps", {1500000}},
        {"2 mbps", {2000000}},   {"2.5 mbps", {2500000}},   {"3 mbps", {3000000}},     {"4 mbps", {4000000}},
        {"5 mbps", {5000000}},   {"8 mbps", {8000000}},     {"12 mbps", {12000000}},   {"20 mbps", {20000000}},
        {"30 mbps", {30000000}}, {"100 mbps", {100000000}}, {"300 mbps", {300000000}}, {"500 mbps", {500000000}},
    };
    // Frame rates are stored as a time base, numerator then denominator, so 30 FPS is 1/30 and
    // 29.97 FPS is 1001/30000.
    const std::vector<Option> frameRates = {
        {"Auto", {0, 0}},    {"15 FPS", {1, 15}}, {"20 FPS", {1, 20}},          {"23.97 FPS", {1001, 24000}},
        {"24 FPS", {1, 24}}, {"25 FPS", {1, 25}}, {"29.97 FPS", {1001, 30000}}, {"30 FPS", {1, 30}},
        {"60 FPS", {1, 60}},
    };
    EXPECT_EQ(listOfCodec(101, ListKind::Resolutions), resolutions);
    EXPECT_EQ(listOfCodec(101, ListKind::BitRates), bitRates);
    EXPECT_EQ(listOfCodec(101, ListKind::FrameRates), frameRates);
}

TEST(ZTCodecMetaLists, AACOffersTheFullAudioFamily)
{
    const std::vector<Option> sampleRates = {
        {"Auto", {0}},         {"8 khz", {8000}},      {"11.025 khz", {11025}}, {"12 khz", {12000}},
        {"16 khz", {16000}},   {"22.05 khz", {22050}}, {"24 khz", {24000}},     {"32 khz", {32000}},
        {"44.1 khz", {44100}}, {"48 khz", {48000}},    {"64 khz", {64000}},     {"88.2 khz", {88200}},
        {"96 khz", {96000}},
    };
    // Nineteen rates from 32 to 640 kbps, each stored in bits per second: 128 becomes {"128 kbps",
    // 128000}.
    std::vector<Option> bitRates = {{"Auto", {0}}};
    for (int kbps : {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640})
        bitRates.push_back({std::to_string(kbps) + " kbps", {kbps * 1000}});
    // Channel values are FFmpeg channel-layout bit masks, which is why mono is 4 (front centre)
    // and stereo is 3 (front left and right).
    const std::vector<Option> channels = {
        {"Auto", {0}},       {"MONO", {4}},          {"STEREO", {3}},        {"SURROUND", {7}},
        {"4Point0", {263}},  {"5Point0_BACK", {55}}, {"5Point1_BACK", {63}}, {"7Point1_WIDE_BACK", {255}},
        {"7Point1", {1599}},
    };
    EXPECT_EQ(listOfCodec(1, ListKind::SampleRates), sampleRates);
    EXPECT_EQ(listOfCodec(1, ListKind::BitRates), bitRates);
    EXPECT_EQ(listOfCodec(1, ListKind::Channels), channels);
}

// The lists cut from the H.264 and AAC families or assembled from them:
// their length and the entries where a wrong cut or pick would show.
TEST(ZTCodecMetaLists, DerivedListsHaveTheirLengthAndTelltaleEntries)
{
    // One expected entry at a given index of the list.
    struct Spot {
        int index;
        Option option;
    };
    // The count catches a wrong cut length and the spots catch a wrong source. VP8's 23.97 and
    // 29.97 use 1000/23970 and 1000/29970 where MPEG-4 uses 1001/24000 and 1001/30000. MPEG-4's
    // bit rates include a 6 mbps that the H.264 family lacks.
    const struct {
        int codec;
        ListKind kind;
        size_t count;
        std::vector<Spot> spots;
    } cases[] = {
        {103, ListKind::Resolutions, 12, {{1, {"320x240", {320, 240}}}, {11, {"3840x2160(UHD)", {3840, 2160}}}}},
        {103, ListKind::BitRates, 16, {{1, {"640 kbps", {640000}}}, {15, {"500 mbps", {500000000}}}}},
        {103,
         ListKind::FrameRates,
         11,
         {{1, {"10 FPS", {1, 10}}},
          {2, {"12 FPS", {1, 12}}},
          {3, {"15 FPS", {1, 15}}},
          {5, {"23.97 FPS", {1000, 23970}}},
          {8, {"29.97 FPS", {1000, 29970}}},
          {10, {"60 FPS", {1, 60}}}}},
        {105, ListKind::Resolutions, 11, {{1, {"320x240", {320, 240}}}, {10, {"1920x1440", {1920, 1440}}}}},
        {105,
         ListKind::BitRates,
         12,
         {{1, {"640 kbps", {640000}}},
          {8, {"5 mbps", {5000000}}},
          {9, {"6 mbps", {6000000}}},
          {10, {"8 mbps", {8000000}}},
          {11, {"12 mbps", {12000000}}}}},
        {105,
         ListKind::FrameRates,
         11,
         {{1, {"10 FPS", {1, 10}}},
          {5, {"23.97 FPS", {1001, 24000}}},
          {8, {"29.97 FPS", {1001, 30000}}},
          {10, {"60 FPS", {1, 60}}}}},
        {113, ListKind::Resolutions, 11, {{10, {"1920x1440", {1920, 1440}}}}},
        {113,
         ListKind::BitRates,
         14,
         {{1, {"348 kbps", {348000}}},
          {2, {"800 kbps", {800000}}},
          {3, {"1.2 mbps", {1200000}}},
          {10, {"8 mbps", {8000000}}},
          {11, {"10 mbps", {10000000}}},
          {12, {"15 mbps", {15000000}}},
          {13, {"20 mbps", {20000000}}}}},
        {113,
         ListKind::FrameRates,
         6,
         {{1, {"23.97 FPS", {1001, 24000}}}, {4, {"29.97 FPS", {1001, 30000}}}, {5, {"30 FPS", {1, 30}}}}},
        {116,
         ListKind::Resolutions,
         6,
         {{1, {"720x480", {720, 480}}},
          {2, {"720x576", {720, 576}}},
          {3, {"960x720", {960, 720}}},
          {4, {"1440x1080", {1440, 1080}}},
          {5, {"1280x1080", {1280, 1080}}}}},
        {116,
         ListKind::BitRates,
         7,
         {{1, {"2.5 mbps", {2500000}}},
          {4, {"10 mbps", {10000000}}},
          {5, {"12 mbps", {12000000}}},
          {6, {"15 mbps", {15000000}}}}},
        {116,
         ListKind::FrameRates,
         5,
         {{1, {"25 FPS", {1, 25}}},
          {2, {"29.97 FPS", {1001, 30000}}},
          {3, {"50 FPS", {1, 50}}},
          {4, {"59.94 FPS", {1001, 60000}}}}},
        {117, ListKind::Resolutions, 10, {{9, {"1920x1080(FHD)", {1920, 1080}}}}},
        {117, ListKind::BitRates, 4, {{1, {"640 kbps", {640000}}}, {3, {"1.5 mbps", {1500000}}}}},
        {117, ListKind::FrameRates, 3, {{1, {"15 FPS", {1, 15}}}, {2, {"20 FPS", {1, 20}}}}},

        {2, ListKind::SampleRates, 10, {{1, {"8 khz", {8000}}}, {9, {"48 khz", {48000}}}}},
        {2, ListKind::BitRates, 20, {{1, {"32 kbps", {32000}}}, {19, {"640 kbps", {640000}}}}},
        {2, ListKind::Channels, 3, {{1, {"MONO", {4}}}, {2, {"STEREO", {3}}}}},
        {3, ListKind::SampleRates, 7, {{1, {"16 khz", {16000}}}, {6, {"48 khz", {48000}}}}},
        {3, ListKind::BitRates, 15, {{1, {"32 kbps", {32000}}}, {14, {"320 kbps", {320000}}}}},
        {3, ListKind::Channels, 3, {{2, {"STEREO", {3}}}}},
        {4, ListKind::SampleRates, 4, {{1, {"32 khz", {32000}}}, {3, {"48 khz", {48000}}}}},
        {4, ListKind::BitRates, 20, {{19, {"640 kbps", {640000}}}}},
        {4,
         ListKind::Channels,
         12,
         {{1, {"MONO", {4}}},
          {3, {"2_1", {259}}},
          {4, {"SURROUND", {7}}},
          {5, {"2_2", {1539}}},
          {6, {"QUAD", {51}}},
          {7, {"4Point0", {263}}},
          {8, {"5Point0", {1543}}},
          {9, {"5Point0_back", {55}}},
          {10, {"5Point1", {1551}}},
          {11, {"5Point1_back", {63}}}}},
        {5, ListKind::SampleRates, 11, {{1, {"8 khz", {8000}}}, {9, {"48 khz", {48000}}}, {10, {"96 khz", {96000}}}}},
        {5, ListKind::BitRates, 15, {{14, {"320 kbps", {320000}}}}},
        {5, ListKind::Channels, 3, {{2, {"STEREO", {3}}}}},
        {12, ListKind::SampleRates, 2, {{1, {"8 khz", {8000}}}}},
        {12, ListKind::BitRates, 15, {{14, {"320 kbps", {320000}}}}},
        {12, ListKind::Channels, 2, {{1, {"MONO", {4}}}}},
        {13, ListKind::SampleRates, 2, {{1, {"16 khz", {16000}}}}},
        {13, ListKind::BitRates, 15, {{14, {"320 kbps", {320000}}}}},
        {13, ListKind::Channels, 2, {{1, {"MONO", {4}}}}},
        {17, ListKind::SampleRates, 3, {{1, {"48 khz", {48000}}}, {2, {"96 khz", {96000}}}}},
        {17,
         ListKind::BitRates,
         5,
         {{1, {"192 kbps", {192000}}},
          {2, {"224 mbps", {224000}}},
          {3, {"256 kbps", {256000}}},
          {4, {"320 kbps", {320000}}}}},
        {17, ListKind::Channels, 5, {{2, {"STEREO", {3}}}, {3, {"5POINT1", {1551}}}, {4, {"7Point1", {1599}}}}},
        {18, ListKind::SampleRates, 2, {{1, {"48 khz", {48000}}}}},
        {18,
         ListKind::BitRates,
         7,
         {{1, {"128 kbps", {128000}}}, {4, {"224 kbps", {224000}}}, {6, {"320 kbps", {320000}}}}},
        {18, ListKind::Channels, 3, {{1, {"MONO", {4}}}, {2, {"STEREO", {3}}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "codec " << c.codec << ", " << listKindName(c.kind));
        std::vector<Option> list = listOfCodec(c.codec, c.kind);
        // ASSERT returns from the whole test on a wrong length, so no spot is indexed past the end
        // and later cases do not run.
        ASSERT_EQ(list.size(), c.count);
        for (const Spot &spot : c.spots)
            EXPECT_EQ(list[spot.index], spot.option) << "entry " << spot.index;
    }
}

// Cuts of a family must be real prefixes of it, not look-alikes.
TEST(ZTCodecMetaLists, PrefixCutsMatchTheirFamilyEntryForEntry)
{
    // Each row names a list that must equal the first entries of the same kind in a family. For
    // example, codec 2's 10 sample rates must be AAC's first 10, ending at 48 khz.
    const struct {
        int codec;
        ListKind kind;
        int family;
    } cases[] = {
        {103, ListKind::Resolutions, 101}, {105, ListKind::Resolutions, 101}, {113, ListKind::Resolutions, 101},
        {117, ListKind::Resolutions, 101}, {117, ListKind::BitRates, 101},    {117, ListKind::FrameRates, 101},
        {2, ListKind::SampleRates, 1},     {3, ListKind::BitRates, 1},        {5, ListKind::BitRates, 1},
        {12, ListKind::BitRates, 1},       {13, ListKind::BitRates, 1},       {2, ListKind::Channels, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "codec " << c.codec << ", " << listKindName(c.kind));
        std::vector<Option> cut = listOfCodec(c.codec, c.kind);
        std::vector<Option> family = listOfCodec(c.family, c.kind);
        // The size check keeps the iterator arithmetic below inside the family.
        ASSERT_LE(cut.size(), family.size());
        // The cut is compared with the family's leading entries, so a list with the right length
        // and end points but different middle entries fails.
        EXPECT_EQ(cut, std::vector<Option>(family.begin(), family.begin() + cut.size()));
    }
}

TEST(ZTCodecMetaLists, VP9OffersExactlyTheVP8Lists)
{
    // Every kind is compared, the audio kinds too, so VP9 must also match VP8's empty audio lists.
    for (ListKind kind : allListKinds())
        EXPECT_EQ(listOfCodec(115, kind), listOfCodec(103, kind)) << listKindName(kind);
    // Pinning the size to VP8's 11 frame rates keeps two equal but wrong lists from passing
    // together.
    EXPECT_EQ(listOfCodec(115, ListKind::FrameRates).size(), 11u);
}
