/*
 * Drives ZTVOBSubDecoder with subtitle units assembled by the vobsubtest helpers. A bitmap is
 * encoded into fields, buildUnit appends control sequences of commands at given dates, and feed
 * hands the bytes to the decoder as a packet with a time stamp, giving back a completed frame or
 * nothing. makeDecoder gives every case a new decoder with a four-colour palette, so no state
 * carries over between cases unless a test feeds the same decoder on purpose. The tests check
 * packet assembly and rejection, start and end times in the stream time base, transparency,
 * cropping and colour, error text on stdout, and who owns a finished frame.
 */
#include "VOBSubTestSupport.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace dvdsub;
using namespace vobsubtest;

namespace {

// Palette entries used below: 0 black, 1 red, 2 blue, 3 light grey.
const uint32_t TestRGB[16] = {0x000000, 0xc03030, 0x3040c0, 0xf0f0f0};

ZTRef<ZTVOBSubDecoder> makeDecoder()
{
    // The constructor argument decides whether the missing-palette message is printed, as
    // SaysWhenItHasNoPalette shows; with true, stdout stays quiet.
    auto decoder = ZTRef<ZTVOBSubDecoder>::adopt(new ZTVOBSubDecoder(true));
    uint32_t palette[16];
    fillPalette(TestRGB, palette);
    decoder->setPalette(palette);
    return decoder;
}

Bitmap filled(int width, int height, uint8_t colour)
{
    return Bitmap(height, std::vector<uint8_t>(width, colour));
}

// Colour 0 transparent black, colours 1-3 palette entries 1-3, all opaque.
std::vector<Bytes> showCommands(const Fields &fields, int width, int height)
{
    // area takes inclusive corners, so x from 100 to 100 + width - 1 covers exactly width columns;
    // fieldOffsets points the decoder at the top and bottom fields of the encoded bitmap.
    return {command::start(), command::colours(3, 2, 1, 0), command::transparency(15, 15, 15, 0),
            command::area(100, 50, 100 + width - 1, 50 + height - 1), command::fieldOffsets(fields)};
}

// An opaque red box of width x height shown at date 0 and hidden at stopDate.
Bytes boxUnit(int width, int height, int stopDate)
{
    const Fields fields = encodeFields(filled(width, height, 1));
    // Dates count in steps of 1024 ticks of 90 kHz, so a stop at date 88 ends the frame 88 * 1024
    // = 90112 ticks after its start in the default time base.
    return buildUnit(fields.data, {{0, showCommands(fields, width, height)}, {stopDate, {command::stop()}}});
}

// The same box, padded after its field data to exactly `size` bytes.
Bytes boxUnitOfSize(int size)
{
    const Fields fields = encodeFields(filled(20, 10, 1));
    const std::vector<Sequence> sequences = {{0, showCommands(fields, 20, 10)}, {88, {command::stop()}}};
    Bytes data = fields.data;
    // Pads by the gap between the requested size and the unpadded unit, so the rebuilt unit is
    // exactly size bytes; size must be at least the unpadded unit's size.
    data.resize(data.size() + size - buildUnit(fields.data, sequences).size(), 0);
    return buildUnit(data, sequences);
}

std::string capturedOutputOf(const std::function<void()> &action)
{
    testing::internal::CaptureStdout();
    action();
    // Flushes the C stdio buffer so that text printed by the decoder reaches the capture before it
    // is read back.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(ZTVOBSubDecoder, SaysWhenItHasNoPalette)
{
    EXPECT_EQ(capturedOutputOf([] { ZTRef<ZTVOBSubDecoder>::adopt(new ZTVOBSubDecoder(false)); }),
              "decvobsub: input color palette is empty!");
    EXPECT_EQ(capturedOutputOf([] { ZTRef<ZTVOBSubDecoder>::adopt(new ZTVOBSubDecoder(true)); }), "");
}

TEST(ZTVOBSubDecoder, AssemblesAUnitAcrossPackets)
{
    const Bytes unit = boxUnitOfSize(3000);
    ASSERT_EQ(unit.size(), 3000u);
    auto decoder = makeDecoder();
    // The unit announces 3000 bytes, so the first two 1024-byte packets leave it incomplete and
    // give no frame; the third adds the last 952 bytes (1024 + 1024 + 952 = 3000).
    EXPECT_FALSE(feed(*decoder, unit.data(), 1024, 90000));
    // Continuation packets carry no time stamp, and the frame's start is the 90000 of the first
    // packet.
    EXPECT_FALSE(feed(*decoder, unit.data() + 1024, 1024, AV_NOPTS_VALUE));
    ZTRef<ZTSubtitleFrame> frame = feed(*decoder, unit.data() + 2048, 952, AV_NOPTS_VALUE);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->picture()->width, 20);
    EXPECT_EQ(frame->picture()->height, 10);
    EXPECT_EQ(frame->startTime(), 90000);
    EXPECT_EQ(frame->endTime(), 90000 + 88 * 1024);
}

TEST(ZTVOBSubDecoder, DropsAUnitThatOutgrowsItsAnnouncedSize)
{
    const Bytes unit = boxUnitOfSize(3000);
    const Bytes extra(200, 0x11);
    auto decoder = makeDecoder();
    EXPECT_FALSE(feed(*decoder, unit.data(), 1024, 0));
    EXPECT_FALSE(feed(*decoder, unit.data() + 1024, 1024, AV_NOPTS_VALUE));
    // After 2900 bytes, the 200-byte packet would bring the unit to 3100, past the announced 3000.
    EXPECT_FALSE(feed(*decoder, unit.data() + 2048, 852, AV_NOPTS_VALUE)); // 100 bytes of room left
    EXPECT_FALSE(feed(*decoder, extra, AV_NOPTS_VALUE));
    // Nothing of the dropped unit is left: the next unit decodes on its own.
    EXPECT_TRUE(feed(*decoder, unit, 0));
}

TEST(ZTVOBSubDecoder, IgnoresAFirstPacketThatCannotStartAUnit)
{
    const Bytes good = boxUnit(8, 4, 10);
    const int size = static_cast<int>(good.size());
    struct Case {
        const char *name;
        int unitSize;
        int controlOffset;
        size_t packetSize;
    };
    const Case cases[] = {
        {"control offset 0", size, 0, good.size()},
        {"control offset at the unit size", size, size, good.size()},
        {"control offset beyond the unit size", size, size + 40, good.size()},
        {"unit size 0", 0, 8, good.size()},
        {"announced size below the packet size", size - 1, 8, good.size()},
        {"packet too short for a header", size, 8, 3},
    };
    for (const Case &c : cases) {
        // Each case corrupts a copy of a good unit's header (the unit size at byte 0 and the
        // control offset at byte 2, both big-endian 16-bit) and then cuts the copy to packetSize.
        Bytes bad = good;
        putBigEndian16(bad, 0, c.unitSize);
        putBigEndian16(bad, 2, c.controlOffset);
        bad.resize(c.packetSize);
        auto decoder = makeDecoder();
        EXPECT_FALSE(feed(*decoder, bad, 0)) << c.name;
        // Had the packet started a unit, the good one would be appended to it.
        EXPECT_TRUE(feed(*decoder, good, 0)) << c.name;
    }
}

TEST(ZTVOBSubDecoder, TransparencyDecidesVisibilityAndFadeOut)
{
    struct Case {
        const char *name;
        Bytes firstTransparency; // at date 0
        Bytes laterTransparency; // at date 100 (empty: none)
        bool visible;
        int64_t endDate; // the stop command is at date 200
        int alpha;       // of the red pixels
    };
    // Transparency 15 gives alpha 240 and 8 gives 128, which is 16 per step, as the red pixel's
    // alpha shows in each case.
    const Case cases[] = {
        {"all colours transparent", command::transparency(0, 0, 0, 0), {}, false, 0, 0},
        {"a lower sum before the stop is a fade-out", command::transparency(0, 0, 15, 0),
         command::transparency(0, 0, 8, 0), true, 100, 240},
        {"a higher sum replaces the values", command::transparency(0, 0, 8, 0), command::transparency(0, 0, 15, 0),
         true, 200, 240},
        {"an equal sum changes nothing", command::transparency(0, 0, 15, 0), command::transparency(0, 15, 0, 0), true,
         200, 240},
        {"half transparent", command::transparency(0, 0, 8, 0), {}, true, 200, 128},
    };
    const Fields fields = encodeFields(filled(8, 4, 1));
    for (const Case &c : cases) {
        Sequence show{0,
                      {command::start(), command::colours(3, 2, 1, 0), c.firstTransparency, command::area(0, 0, 7, 3),
                       command::fieldOffsets(fields)}};
        std::vector<Sequence> sequences = {show};
        // Only cases with a later value get a sequence at date 100; the stop stays at date 200 in
        // every case.
        if (!c.laterTransparency.empty())
            sequences.push_back({100, {c.laterTransparency}});
        sequences.push_back({200, {command::stop()}});
        auto decoder = makeDecoder();
        ZTRef<ZTSubtitleFrame> frame = feed(*decoder, buildUnit(fields.data, sequences), 9000);
        ASSERT_EQ(static_cast<bool>(frame), c.visible) << c.name;
        if (!frame)
            continue;
        // At 1024 ticks per date from the packet time 9000, a fade-out ends at 9000 + 102400
        // instead of 9000 + 204800.
        EXPECT_EQ(frame->endTime(), 9000 + c.endDate * 1024) << c.name;
        EXPECT_EQ(pixel(frame->picture(), 3, 2).a, c.alpha) << c.name;
    }
}

TEST(ZTVOBSubDecoder, StartTimeComesFromTheStartCommandOrThePacket)
{
    const Fields fields = encodeFields(filled(4, 2, 1));
    const std::vector<Bytes> setup = {command::colours(3, 2, 1, 0), command::transparency(15, 15, 15, 0),
                                      command::area(0, 0, 3, 1), command::fieldOffsets(fields)};
    struct Case {
        const char *name;
        Bytes startCommand;
        int64_t expectedStart;
    };
    // Date 10 is 10240 ticks after the packet's 9000, so either start command gives 19240; without
    // one, the packet time itself is the start.
    const Case cases[] = {
        {"start at date 10", command::start(), 9000 + 10 * 1024},
        {"forced start at date 10", command::forcedStart(), 9000 + 10 * 1024},
        {"no start command", {}, 9000},
    };
    for (const Case &c : cases) {
        std::vector<Bytes> atTen;
        if (!c.startCommand.empty())
            atTen.push_back(c.startCommand);
        auto decoder = makeDecoder();
        ZTRef<ZTSubtitleFrame> frame =
            feed(*decoder, buildUnit(fields.data, {{0, setup}, {10, atTen}, {50, {command::stop()}}}), 9000);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->startTime(), c.expectedStart) << c.name;
        EXPECT_EQ(frame->endTime(), 9000 + 50 * 1024) << c.name;
    }
}

TEST(ZTVOBSubDecoder, ConvertsDatesIntoTheStreamTimeBase)
{
    struct Case {
        const char *name;
        int num, den; // 0/0: not set
        int64_t pts;
        int64_t expectedEnd;
    };
    // Stop date 176 is 180,224 ticks of 90 kHz: 2.0025 s.
    const Case cases[] = {
        {"90 kHz until told otherwise", 0, 0, 90000, 90000 + 180224},
        {"MPEG program stream, 1/90000", 1, 90000, 90000, 90000 + 180224},
        {"Matroska, 1/1000", 1, 1000, 1000, 1000 + 2002},
        {"1/25", 1, 25, 25, 25 + 50},
        {"an invalid time base is ignored", -1, 0, 90000, 90000 + 180224},
    };
    // The 180224 ticks become 180224 / 90 = 2002.49, giving 2002 in 1/1000, and 180224 * 25 /
    // 90000 = 50.06, giving 50 in 1/25.
    for (const Case &c : cases) {
        auto decoder = makeDecoder();
        // A case with num and den both 0 keeps the decoder's default; -1/0 is passed in and must
        // leave the 90 kHz default in place.
        if (c.num != 0 || c.den != 0)
            decoder->setTimeBase(c.num, c.den);
        ZTRef<ZTSubtitleFrame> frame = feed(*decoder, boxUnit(8, 4, 176), c.pts);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->startTime(), c.pts) << c.name;
        EXPECT_EQ(frame->endTime(), c.expectedEnd) << c.name;
    }
}

TEST(ZTVOBSubDecoder, AUnitWithoutTimeStampFollowsThePreviousEnd)
{
    auto decoder = makeDecoder();
    decoder->setTimeBase(1, 1000);
    ZTRef<ZTSubtitleFrame> first = feed(*decoder, boxUnit(8, 4, 176), 5000);
    // This unit has no time stamp, so it starts where the first frame ended, at 5000 + 2002 = 7002
    // ms; its 88 dates, 90112 ticks, become 1001 ms.
    ZTRef<ZTSubtitleFrame> second = feed(*decoder, boxUnit(8, 4, 88), AV_NOPTS_VALUE);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->startTime(), first->endTime());
    EXPECT_EQ(second->endTime(), 7002 + 1001);
}

TEST(ZTVOBSubDecoder, ReportsUnreadableControlData)
{
    const Fields fields = encodeFields(filled(4, 2, 1));
    // Control bytes as they follow the field data; offsets count from the
    // unit start, where the control data begins at `control`.
    const int control = 4 + static_cast<int>(fields.data.size());
    // at gives the big-endian offset control + delta, the form in which a sequence names the next
    // sequence; delta 0 points at the sequence itself.
    const auto at = [control](int delta) {
        return Bytes{static_cast<uint8_t>((control + delta) >> 8), static_cast<uint8_t>(control + delta)};
    };
    // A sequence here is two zero date bytes, then the offset of the next sequence, then the
    // command bytes exactly as the case gives them.
    const auto sequence = [&](int nextDelta, const Bytes &commands) {
        Bytes bytes = {0, 0};
        const Bytes next = at(nextDelta);
        bytes.insert(bytes.end(), next.begin(), next.end());
        bytes.insert(bytes.end(), commands.begin(), commands.end());
        return bytes;
    };
    struct Case {
        const char *name;
        Bytes control;
    };
    const Case cases[] = {
        {"no end of sequence", sequence(0, {0x01, 0x01, 0x01})},
        {"colours cut off", sequence(0, {0x01, 0x03, 0x32})},
        {"transparency cut off", sequence(0, {0x01, 0x04, 0xff})},
        {"coordinates cut off", sequence(0, {0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"next sequence beyond the unit", sequence(400, {0x01, 0xff})},
        {"control data of one byte", {0x00}},
    };
    for (const Case &c : cases) {
        Bytes unit = {0, 0, 0, 0};
        unit.insert(unit.end(), fields.data.begin(), fields.data.end());
        unit.insert(unit.end(), c.control.begin(), c.control.end());
        // The header gets the true unit size and control offset, so only the control bytes are
        // faulty.
        putBigEndian16(unit, 0, static_cast<int>(unit.size()));
        putBigEndian16(unit, 2, control);
        auto decoder = makeDecoder();
        ZTRef<ZTSubtitleFrame> frame;
        EXPECT_EQ(capturedOutputOf([&] { frame = feed(*decoder, unit, 0); }),
                  "decode vob sub error: Could not parse info!\n")
            << c.name;
        EXPECT_FALSE(frame) << c.name;
        // A good unit fed afterwards must still decode, so a parse failure may leave no partial
        // unit behind in the decoder.
        EXPECT_TRUE(feed(*decoder, boxUnit(8, 4, 10), 0)) << c.name << ": decoder not usable afterwards";
    }
}

TEST(ZTVOBSubDecoder, AnAreaWithoutPixelsGivesNoFrame)
{
    const Fields fields = encodeFields(filled(4, 2, 1));
    // Each area ends before it starts in x or in y, so its width or height is zero or negative.
    const int corners[][4] = {{10, 0, 9, 1}, {0, 10, 3, 9}, {200, 0, 100, 1}, {0, 300, 3, 20}};
    for (const auto &c : corners) {
        const Bytes unit = buildUnit(
            fields.data, {{0,
                           {command::start(), command::colours(3, 2, 1, 0), command::transparency(15, 15, 15, 0),
                            command::area(c[0], c[1], c[2], c[3]), command::fieldOffsets(fields)}}});
        auto decoder = makeDecoder();
        // No frame and no error text: an empty area is not reported as unreadable control data.
        EXPECT_EQ(capturedOutputOf([&] { EXPECT_FALSE(feed(*decoder, unit, 0)); }), "")
            << c[0] << "," << c[1] << " - " << c[2] << "," << c[3];
    }
}

TEST(ZTVOBSubDecoder, CropsToTheVisibleAreaInPaletteColours)
{
    // 100x30: a transparent margin around red (76 columns) next to blue
    // (14 columns) over 16 rows, then 8 rows of half-transparent grey.
    Bitmap bitmap = filled(100, 30, 0);
    // Visible pixels span x 5..94 and y 3..26, so the crop is 90 by 24; columns up to 80 are red
    // (76 columns), and rows from 19 on are grey.
    for (int y = 3; y <= 26; ++y)
        for (int x = 5; x <= 94; ++x)
            bitmap[y][x] = y >= 19 ? 3 : x <= 80 ? 1 : 2;
    const Fields fields = encodeFields(bitmap);
    const Bytes unit =
        buildUnit(fields.data, {{0,
                                 {command::start(), command::colours(3, 2, 1, 0), command::transparency(8, 15, 15, 0),
                                  command::area(40, 60, 139, 89), command::fieldOffsets(fields)}}});
    auto decoder = makeDecoder();
    ZTRef<ZTSubtitleFrame> frame = feed(*decoder, unit, 0);
    ASSERT_TRUE(frame);
    const AVFrame *picture = frame->picture();
    EXPECT_EQ(picture->format, AV_PIX_FMT_RGBA);
    EXPECT_EQ(picture->width, 90);
    EXPECT_EQ(picture->height, 24);
    // Picture coordinates are shifted by the crop: (37,6) is bitmap (42,9), which is red; (82,6)
    // is bitmap (87,9), which is blue; (40,20) is bitmap (45,23), grey at alpha 128.
    expectColour(picture, 37, 6, TestRGB[1], 240);
    // Near the right end: chroma must line up with the luma it belongs to.
    expectColour(picture, 82, 6, TestRGB[2], 240);
    expectColour(picture, 40, 20, TestRGB[3], 128);
    // The crop keeps the outermost visible pixels.
    EXPECT_EQ(pixel(picture, 0, 0).a, 240);
    EXPECT_EQ(pixel(picture, 89, 0).a, 240);
    EXPECT_EQ(pixel(picture, 89, 23).a, 128);
}

TEST(ZTVOBSubDecoder, HandsOverEachFrameOnce)
{
    auto decoder = makeDecoder();
    const Bytes unit = boxUnit(8, 4, 10);
    ZTAVPacketPtr packet = makePacket(unit.data(), unit.size(), 0);
    decoder->decodePacket(packet.get());
    // completedFrame hands over its reference, so adopt takes it without another retain; a count
    // of 1 shows the decoder kept no reference of its own.
    auto frame = ZTRef<ZTSubtitleFrame>::adopt(decoder->completedFrame());
    EXPECT_TRUE(frame);
    EXPECT_EQ(frame->retainCount(), 1);
    EXPECT_EQ(decoder->completedFrame(), nullptr);
    // A frame nobody took is released by the next packet, not leaked.
    decoder->decodePacket(packet.get());
    // The frame from the first of these two packets is never taken, so the second packet must deal
    // with it; only one frame is taken afterwards.
    decoder->decodePacket(packet.get());
    EXPECT_TRUE(ZTRef<ZTSubtitleFrame>::adopt(decoder->completedFrame()));
}
