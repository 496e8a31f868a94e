#include "DVDSubFixture.h"
#include "InputTestSupport.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTIOSource.h"
#include "ZTSubtitleFrame.h"

#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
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
    const double tick = 1e6 * timeBase->num / timeBase->den;
    std::vector<Picture> pictures;
    // Null also comes while a subtitle spans several packets.
    for (int nulls = 0; nulls < 1000;) {
        ZTSubtitleFrame *frame = source->nextSubtitleFrame();
        if (!frame) {
            if (source->isEndOfStream(2))
                break;
            ++nulls;
            continue;
        }
        pictures.push_back({std::llround(static_cast<double>(frame->startTime()) * tick),
                            std::llround(static_cast<double>(frame->endTime()) * tick), frame->picture()->width,
                            frame->picture()->height});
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
        const QJsonArray packets = probePackets(fixturePath(fixture), stream, "pts_time");
        ASSERT_EQ(packets.size(), 3);

        testing::internal::CaptureStdout();
        const std::vector<Picture> pictures = readPictures(source.get());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(pictures.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(dvdsub::FixtureSubtitles[i].name);
            const dvdsub::FixtureSubtitle &expected = dvdsub::FixtureSubtitles[i];
            const qint64 startUs = probeMicroseconds(packets.at(i).toObject().value("pts_time"));
            EXPECT_NEAR(static_cast<double>(pictures[i].startUs), static_cast<double>(startUs), tickUs);
            const double shownUs = expected.stopDate * 1024.0 / 90000.0 * 1e6;
            EXPECT_NEAR(static_cast<double>(pictures[i].endUs - pictures[i].startUs), shownUs, 2 * tickUs);
            EXPECT_EQ(pictures[i].width, expected.visibleWidth);
            EXPECT_EQ(pictures[i].height, expected.visibleHeight);
        }
        EXPECT_TRUE(source->isEndOfStream(2));
    }
}

TEST(DemuxerSubtitles, RewindingReadsThePicturesAgain)
{
    ZTRef<ZTDemuxerSource> source = openDemuxer("dvdsub_9s.mkv");
    testing::internal::CaptureStdout();
    const std::vector<Picture> first = readPictures(source.get());
    ASSERT_TRUE(source->seekTo(0));
    EXPECT_FALSE(source->isEndOfStream(2));
    const std::vector<Picture> again = readPictures(source.get());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(again[i].startUs, first[i].startUs) << i;
}
