#include "DVDSubFixture.h"
#include "TestFixtures.h"

#include "ZTAVPointers.h"
#include "ZTBitmapSubtitleDecoder.h"
#include "ZTBitmapSubtitleScan.h"
#include "ZTRef.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

struct ParametersDeleter {
    void operator()(AVCodecParameters *parameters) const { avcodec_parameters_free(&parameters); }
};
using Parameters = std::unique_ptr<AVCodecParameters, ParametersDeleter>;

Parameters subtitleParameters(AVCodecID codec)
{
    Parameters parameters(avcodec_parameters_alloc());
    parameters->codec_type = AVMEDIA_TYPE_SUBTITLE;
    parameters->codec_id = codec;
    return parameters;
}

void put16(Bytes &out, int value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void segment(Bytes &out, uint8_t type, const Bytes &data)
{
    out.push_back(type);
    put16(out, static_cast<int>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// One Blu-ray display set as Matroska carries it (segments without the
// "PG" headers of a .sup file): a video of 640x360 and one object of
// width x height in palette entry 1 at (x, y); or, without an object, the
// set that clears the screen.
Bytes displaySet(bool withObject, int x, int y, int width, int height)
{
    Bytes set;
    Bytes composition;
    put16(composition, 640);
    put16(composition, 360);
    composition.push_back(0x10); // frame rate code
    put16(composition, withObject ? 0 : 1);
    composition.push_back(withObject ? 0x80 : 0x00); // epoch start / normal
    composition.push_back(0);                        // no palette update
    composition.push_back(0);                        // palette 0
    composition.push_back(withObject ? 1 : 0);
    if (withObject) {
        put16(composition, 0);    // object 0
        composition.push_back(0); // window 0
        composition.push_back(0); // not cropped
        put16(composition, x);
        put16(composition, y);
    }
    segment(set, 0x16, composition);
    Bytes window{1, 0};
    put16(window, x);
    put16(window, y);
    put16(window, width);
    put16(window, height);
    segment(set, 0x17, window);
    if (withObject) {
        // Entry 1: white (Y 235, Cr 128, Cb 128), opaque.
        segment(set, 0x14, Bytes{0, 0, 1, 235, 128, 128, 255});
        Bytes lines;
        for (int row = 0; row < height; ++row) {
            // A run of width pixels in colour 1, then the end of the line.
            lines.insert(lines.end(), {0x00, static_cast<uint8_t>(0xC0 | (width >> 8)),
                                       static_cast<uint8_t>(width & 0xFF), 0x01, 0x00, 0x00});
        }
        Bytes object;
        put16(object, 0);
        object.push_back(0);    // version
        object.push_back(0xC0); // first and last part
        const size_t length = lines.size() + 4;
        object.push_back(static_cast<uint8_t>(length >> 16));
        put16(object, static_cast<int>(length & 0xFFFF));
        put16(object, width);
        put16(object, height);
        object.insert(object.end(), lines.begin(), lines.end());
        segment(set, 0x15, object);
    }
    segment(set, 0x80, {});
    return set;
}

std::vector<ZTSubtitleCue> decodeSets(ZTBitmapSubtitleDecoder *decoder,
                                      const std::vector<std::pair<Bytes, int64_t>> &sets)
{
    std::vector<ZTSubtitleCue> cues;
    for (const auto &set : sets) {
        ZTAVPacketPtr packet(av_packet_alloc());
        EXPECT_EQ(av_new_packet(packet.get(), static_cast<int>(set.first.size())), 0);
        memcpy(packet->data, set.first.data(), set.first.size());
        packet->pts = set.second;
        decoder->decode(packet.get(), &cues);
    }
    return cues;
}
} // namespace

// FFmpeg here has no Blu-ray subtitle encoder: display sets are built by hand.
TEST(ZTBitmapSubtitleDecoder, BluRayPicturesComeOutPlacedOnTheirVideoFrameUntilTheNextSet)
{
    const Parameters parameters = subtitleParameters(AV_CODEC_ID_HDMV_PGS_SUBTITLE);
    auto decoder = ZTRef<ZTBitmapSubtitleDecoder>::adopt(new ZTBitmapSubtitleDecoder(parameters.get(), {1, 1000}));
    ASSERT_TRUE(decoder->isOpen());
    const std::vector<ZTSubtitleCue> cues = decodeSets(
        decoder.get(), {{displaySet(true, 100, 300, 80, 12), 1000}, {displaySet(false, 100, 300, 80, 12), 3000}});
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].startUs, 1000000);
    EXPECT_EQ(cues[0].endUs, ZTSubtitleCue::NoEnd);
    ASSERT_EQ(cues[0].pictures.size(), 1u);
    const ZTSubtitleFrame *picture = cues[0].pictures[0].get();
    EXPECT_EQ(picture->x(), 100);
    EXPECT_EQ(picture->y(), 300);
    ASSERT_EQ(picture->picture()->format, AV_PIX_FMT_RGBA);
    EXPECT_EQ(picture->picture()->width, 80);
    EXPECT_EQ(picture->picture()->height, 12);
    const uint8_t *pixel = picture->picture()->data[0] + 5 * picture->picture()->linesize[0] + 4 * 40;
    EXPECT_GT(pixel[0], 240);
    EXPECT_GT(pixel[1], 240);
    EXPECT_GT(pixel[2], 240);
    EXPECT_EQ(pixel[3], 255);
    // The next set clears the screen at 3 s.
    EXPECT_EQ(cues[1].startUs, 3000000);
    EXPECT_TRUE(cues[1].pictures.empty());
    EXPECT_EQ(decoder->canvasWidth(), 640);
    EXPECT_EQ(decoder->canvasHeight(), 360);
}

TEST(ZTBitmapSubtitleDecoder, RefusesTextCodecs)
{
    const Parameters parameters = subtitleParameters(AV_CODEC_ID_SUBRIP);
    auto decoder = ZTRef<ZTBitmapSubtitleDecoder>::adopt(new ZTBitmapSubtitleDecoder(parameters.get(), {1, 1000}));
    EXPECT_FALSE(decoder->isOpen());
}

// The DVD fixture read by a scan, through our DVD decoder (Matroska with its
// index text, and a program stream without one) and, re-encoded by FFmpeg's
// DVB encoder, through FFmpeg's DVB decoder.
TEST(ZTBitmapSubtitleScan, FindsEveryCueOfTheStreamWithItsTimesAndPlace)
{
    struct Case {
        const char *clip;
        int64_t offsetUs; // where the clip's time line puts the fixture's 0
        bool dvd;
    } cases[] = {
        {"dvdsub_9s.mkv", 0, true},
        {"dvdsub_9s.mpg", -1, true},
        {"dvbsub_9s.mkv", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        // The subtitle stream follows the picture stream in every clip.
        auto scan = ZTRef<ZTBitmapSubtitleScan>::adopt(new ZTBitmapSubtitleScan(fixturePathUtf8(c.clip), 1));
        ASSERT_TRUE(scan->begin());
        // Waiting for a time past the end waits for the whole stream.
        scan->cueAt(INT64_MAX - 1, 60000);
        ASSERT_TRUE(scan->isFinished());
        int width = 0, height = 0;
        scan->canvasSize(&width, &height);
        if (c.dvd) {
            EXPECT_EQ(scan->cueCount(), 3);
        } else {
            // The DVB encoder adds a clearing set after each subtitle.
            EXPECT_GE(scan->cueCount(), 3);
        }
        const int64_t offset = c.offsetUs >= 0 ? c.offsetUs : 0;
        for (const dvdsub::FixtureSubtitle &subtitle : dvdsub::FixtureSubtitles) {
            SCOPED_TRACE(subtitle.name);
            const int64_t middle = (subtitle.startMs + static_cast<int64_t>(dvdsub::fixtureEndMs(subtitle))) * 500;
            if (c.offsetUs < 0) {
                // A program stream starts its streams late; both move alike.
                EXPECT_TRUE(scan->cueAt(middle + 600000, 0));
                continue;
            }
            auto cue = scan->cueAt(middle + offset, 0);
            ASSERT_TRUE(cue);
            EXPECT_NEAR(static_cast<double>(cue->startUs), subtitle.startMs * 1000.0 + offset, 1000.0);
            ASSERT_EQ(cue->pictures.size(), 1u);
            const ZTSubtitleFrame *picture = cue->pictures[0].get();
            EXPECT_EQ(picture->picture()->width, subtitle.visibleWidth);
            EXPECT_EQ(picture->picture()->height, subtitle.visibleHeight);
            // Within the display area the unit gave.
            EXPECT_GE(picture->x(), subtitle.x);
            EXPECT_GE(picture->y(), subtitle.y);
            EXPECT_LE(picture->x() + subtitle.visibleWidth, subtitle.x + subtitle.width);
            EXPECT_LE(picture->y() + subtitle.visibleHeight, subtitle.y + subtitle.height);
            // Gone between subtitles.
            EXPECT_FALSE(scan->cueAt(static_cast<int64_t>(dvdsub::fixtureEndMs(subtitle) * 1000) + 200000 + offset, 0));
        }
        if (c.dvd && c.offsetUs == 0) {
            EXPECT_EQ(width, dvdsub::FixtureFrameWidth);
            EXPECT_EQ(height, dvdsub::FixtureFrameHeight);
        }
    }
}
