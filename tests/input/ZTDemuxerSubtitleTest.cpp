/*
 * Checks that the demuxer source turns DVD subtitle streams from a Matroska file, a program stream
 * and a VobSub index pair into pictures whose start times, shown lengths and sizes match ffprobe
 * and the fixture table. It also checks that the palette comes from the stream's index text, and
 * that the parser and colour conversion behind it give the expected values. readPictures drains a
 * source's subtitle frames into plain records in microseconds, and the demuxer tests compare those
 * records against ffprobe packet times and dvdsub::FixtureSubtitles.
 */
#include "DVDSubFixture.h"
#include "InputTestSupport.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTDVDPalette.h"
#include "ZTIOSource.h"
#include "ZTSubtitleFrame.h"

#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// Values copied out of each frame, so the frame can be released at once; the start and end times
// are in microseconds.
struct Picture {
    int64_t startUs;
    int64_t endUs;
    int width;
    int height;
};

// Every picture of the selected subtitle stream, times in microseconds.
std::vector<Picture> readPictures(ZTDemuxerSource *source)
{
    const AVRational *timeBase = source->ioSource()->streamTimeBase(source->subtitleStreamIndex());
    EXPECT_NE(timeBase, nullptr);
    // Microseconds per time-base unit: 1/1000 gives 1000, and 1/90000 gives about 11.11.
    const double tick = 1e6 * timeBase->num / timeBase->den;
    std::vector<Picture> pictures;
    // Null also comes while a subtitle spans several packets.
    for (int nulls = 0; nulls < 1000;) {
        // Each null frame without end of stream counts toward the cap of 1000, so a stream that
        // never reports its end cannot hang the test.
        ZTSubtitleFrame *frame = source->nextSubtitleFrame();
        if (!frame) {
            if (source->isEndOfStream(ZTMediaKind::Subtitle))
                break;
            ++nulls;
            continue;
        }
        // Frame times come in stream ticks; they are scaled by tick and rounded to the nearest
        // microsecond, so 1500 ticks at 1/1000 become 1500000.
        pictures.push_back({std::llround(static_cast<double>(frame->startTime()) * tick),
                            std::llround(static_cast<double>(frame->endTime()) * tick), frame->picture()->width,
                            frame->picture()->height});
        // The record keeps no pointer into the frame, so releasing it here is all the cleanup the
        // frame needs.
        frame->release();
    }
    return pictures;
}
}

TEST(DemuxerSubtitles, DvdPicturesComeWithTheirSizesAndTimes)
{
    // Matroska (1/1000), a program stream (1/90000) and a VobSub pair whose
    // one subtitle stream is stream 0.
    for (const char *fixture : {"dvdsub_9s.mkv", "dvdsub_9s.mpg", "dvdsub.idx"}) {
        SCOPED_TRACE(fixture);
        ZTRef<ZTDemuxerSource> source = openDemuxer(fixture);
        ASSERT_TRUE(source->hasSubtitleStream());
        const int stream = source->subtitleStreamIndex();
        const AVRational *timeBase = source->ioSource()->streamTimeBase(stream);
        const double tickUs = 1e6 * timeBase->num / timeBase->den;
        // ffprobe's pts_time of each packet of the same stream index gives the expected start of
        // each subtitle, in file order.
        const QJsonArray packets = probePackets(fixturePath(fixture), stream, "pts_time");
        ASSERT_EQ(packets.size(), 3);

        // Output printed while decoding is captured and thrown away so it does not mix into the
        // test log.
        testing::internal::CaptureStdout();
        const std::vector<Picture> pictures = readPictures(source.get());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(pictures.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(dvdsub::FixtureSubtitles[i].name);
            const dvdsub::FixtureSubtitle &expected = dvdsub::FixtureSubtitles[i];
            const qint64 startUs = probeMicroseconds(packets.at(i).toObject().value("pts_time"));
            // Each side is rounded once, so the starts may differ by up to one tick.
            EXPECT_NEAR(static_cast<double>(pictures[i].startUs), static_cast<double>(startUs), tickUs);
            // For example, a stopDate of 100 gives 100 × 1024 / 90000 s, about 1137778 µs; the
            // length is a difference of two rounded times, hence the two-tick tolerance.
            const double shownUs = expected.stopDate * 1024.0 / 90000.0 * 1e6;
            EXPECT_NEAR(static_cast<double>(pictures[i].endUs - pictures[i].startUs), shownUs, 2 * tickUs);
            EXPECT_EQ(pictures[i].width, expected.visibleWidth);
            EXPECT_EQ(pictures[i].height, expected.visibleHeight);
        }
        // After the three pictures the subtitle kind must report end of stream, which is also what
        // ends readPictures' loop.
        EXPECT_TRUE(source->isEndOfStream(ZTMediaKind::Subtitle));
    }
}

TEST(DemuxerSubtitles, RewindingReadsThePicturesAgain)
{
    ZTRef<ZTDemuxerSource> source = openDemuxer("dvdsub_9s.mkv");
    testing::internal::CaptureStdout();
    const std::vector<Picture> first = readPictures(source.get());
    // The seek must clear the subtitle end flag, or the second pass would stop at once and return
    // no pictures.
    ASSERT_TRUE(source->seekTo(0));
    EXPECT_FALSE(source->isEndOfStream(ZTMediaKind::Subtitle));
    const std::vector<Picture> again = readPictures(source.get());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(again[i].startUs, first[i].startUs) << i;
}

TEST(DemuxerSubtitles, PaletteComesFromTheIndexTextOfTheStream)
{
    // Matroska and a VobSub pair carry the index text; a program stream does
    // not, and its pictures then have no colours of their own.
    const struct {
        const char *fixture;
        bool hasPalette;
    } cases[] = {{"dvdsub_9s.mkv", true}, {"dvdsub.idx", true}, {"dvdsub_9s.mpg", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        ZTRef<ZTDemuxerSource> source = openDemuxer(c.fixture);
        ZTIOSource *io = source->ioSource();
        ASSERT_EQ(io->hasSubtitlePalette(), c.hasPalette);
        if (!c.hasPalette) {
            // Without index text the palette pointer is null, not an all-zero table.
            EXPECT_EQ(io->subtitlePalette(), nullptr);
            continue;
        }
        ASSERT_NE(io->subtitlePalette(), nullptr);
        // The same value the conversion test expects for 0xf0f0f0.
        EXPECT_EQ(io->subtitlePalette()[1], 0xde8080u) << "light grey f0f0f0";

        // The first subtitle is an opaque light box: its middle shows that colour.
        testing::internal::CaptureStdout();
        ZTSubtitleFrame *frame = nullptr;
        // Up to 100 calls, since null also comes while a subtitle is still being gathered.
        for (int tries = 0; tries < 100 && !frame; ++tries)
            frame = source->nextSubtitleFrame();
        const std::string notes = testing::internal::GetCapturedStdout();
        // A decoder note about an empty palette would mean the stream's colours were not passed
        // on.
        EXPECT_EQ(notes.find("palette is empty"), std::string::npos) << notes;
        ASSERT_NE(frame, nullptr);
        const AVFrame *picture = frame->picture();
        // Four bytes per pixel: the middle row and column of the picture, whose first three bytes
        // must be near 0xf0 within 6, which allows for rounding in the colour conversion.
        const uint8_t *middle =
            picture->data[0] + (picture->height / 2) * picture->linesize[0] + 4 * (picture->width / 2);
        EXPECT_NEAR(middle[0], 0xf0, 6);
        EXPECT_NEAR(middle[1], 0xf0, 6);
        EXPECT_NEAR(middle[2], 0xf0, 6);
        frame->release();
    }
}

TEST(DVDPalette, ColoursBecomeStudioRangeYCrCb)
{
    const struct {
        uint32_t rgb;
        uint32_t yCrCb;
    } cases[] = {
        {0x000000, 0x108080}, {0xffffff, 0xeb8080}, {0xff0000, 0x51f05a},
        {0x0000ff, 0x296ef0}, {0xf0f0f0, 0xde8080}, {0x808080, 0x7e8080},
    };
    // Each packed RGB value must convert to exactly the packed value listed beside it.
    for (const auto &c : cases)
        EXPECT_EQ(ZTDVDPalette::fromRgb(c.rgb), c.yCrCb) << std::hex << c.rgb;
}

TEST(DVDPalette, ParsesSixteenColoursOfAnIndexLine)
{
    const char good[] = "size: 720x480\npalette: 000000, F0F0F0, 202020, d02020, 20b040, 2040d0, 808080, 808080, "
                        "808080, 808080, 808080, 808080, 808080, 808080, 808080, 808080\n";
    uint32_t palette[16] = {};
    // sizeof good - 1 leaves out the terminating NUL, so the parser sees only the text.
    ASSERT_TRUE(ZTDVDPalette::parse(reinterpret_cast<const uint8_t *>(good), sizeof good - 1, palette));
    EXPECT_EQ(palette[0], 0x108080u) << "black is Y 16, Cr 128, Cb 128";
    EXPECT_EQ(palette[1], 0xde8080u);
    EXPECT_EQ(palette[15], 0x7e8080u);

    const char *broken[] = {
        "palette: 000000, ffffff\n",        // too few colours
        "palette: 000000, fffff, 000000\n", // a short entry
        "size: 720x480\n",                  // no palette at all
        "  palette: 000000\n",              // not at the start of a line
    };
    for (const char *text : broken) {
        // Only the first entry is 7 and the rest are zero; a failed parse must leave the output as
        // it was.
        uint32_t untouched[16] = {7};
        EXPECT_FALSE(
            ZTDVDPalette::parse(reinterpret_cast<const uint8_t *>(text), static_cast<int>(strlen(text)), untouched))
            << text;
        EXPECT_EQ(untouched[0], 7u);
    }
    // A null buffer is rejected even with a nonzero length.
    EXPECT_FALSE(ZTDVDPalette::parse(nullptr, 10, palette));
}
