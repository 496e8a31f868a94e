#include "InputTestSupport.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTAudioFrame.h"
#include "ZTFileIOSource.h"
#include "ZTVideoFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// ffprobe prints times to the microsecond, rounded; ours are truncated.
const double ProbeRounding = 2.0;

// One clip with the places a seek should land.
struct TimeLineCase {
    const char *fixture;
    std::vector<int64_t> targets;
};

const TimeLineCase Cases[] = {
    // MP4 from 0, a key frame every second.
    {"in_gop.mp4", {2500000, 300000, 5990000, 0}},
    // MPEG-TS from 1.4 s, a key frame every 2 s.
    {"time_ts_gop2s.ts", {3000000, 1990000, 5500000, 0}},
    // MPEG-TS whose time stamps wrap around 3 s in.
    {"time_ts_wrap.ts", {1000000, 4100000, 2980000, 0}},
    // Matroska from -2 s, one key frame. (Matroska files are not rewound to
    // 0 here: after a seek FFmpeg's reader drops the sound that comes before
    // the time of the key frame it resumes at, a few milliseconds at 0.)
    {"time_mkv_negative.mkv", {1500000, 4321000, 30000}},
    // B-frames, a key frame every 10 s; 9.95 s lies between the decoding
    // time and the time of the key frame at 10 s.
    {"time_long_gop.mp4", {9950000, 7300000, 10000000, 11500000, 40000}},
    // Pictures at irregular times; 2.9 s falls in a gap.
    {"time_vfr.mkv", {2900000, 1000000, 5000000, 100000}},
};

std::string caseName(const testing::TestParamInfo<TimeLineCase> &info)
{
    std::string name = info.param.fixture;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// The times of a stream's frames as ffprobe decodes them, counted from the
// file's start.
std::vector<int64_t> probedTimes(const QString &path, int stream, qint64 origin)
{
    std::vector<int64_t> times;
    for (const QJsonValue &frame : probeFrames(path, stream, "pts_time"))
        times.push_back(probeMicroseconds(frame.toObject().value("pts_time")) - origin);
    return times;
}

class DemuxerTimeLine : public testing::TestWithParam<TimeLineCase> {
protected:
    void SetUp() override
    {
        path = fixturePath(GetParam().fixture);
        source = openDemuxer(GetParam().fixture);
        ASSERT_TRUE(source);
        video = source->videoStreamIndex();
        audio = source->audioStreamIndex();
        ASSERT_GE(video, 0);
        ASSERT_GE(audio, 0);
        origin = probeTimeOrigin(path, {video, audio});
        pictures = probedTimes(path, video, origin);
        sounds = probedTimes(path, audio, origin);
        ASSERT_GT(pictures.size(), 10u);
    }

    QString path;
    ZTRef<ZTDemuxerSource> source;
    int video = -1;
    int audio = -1;
    qint64 origin = 0;
    std::vector<int64_t> pictures;
    std::vector<int64_t> sounds;
};
}

TEST_P(DemuxerTimeLine, FramesCountFromTheStartOfTheFileAsFfprobeHasIt)
{
    EXPECT_NEAR(static_cast<double>(source->ioSource()->timeOrigin()), static_cast<double>(origin), ProbeRounding);
    const qint64 length = probeTimeLineLength(path, {video, audio});
    EXPECT_NEAR(static_cast<double>(source->duration()), static_cast<double>(length), ProbeRounding);

    std::vector<int64_t> shown;
    for (;;) {
        ZTRef<ZTVideoFrame> frame = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
        if (!frame)
            break;
        shown.push_back(frame->presentationTime());
    }
    ASSERT_EQ(shown.size(), pictures.size());
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_NEAR(static_cast<double>(shown[i]), static_cast<double>(pictures[i]), ProbeRounding) << "picture " << i;
    EXPECT_GE(*std::min_element(shown.begin(), shown.end()), 0);
    EXPECT_LE(shown.back(), source->duration());

    ZTRef<ZTAudioFrame> sound = ZTRef<ZTAudioFrame>::adopt(source->nextAudioFrame());
    ASSERT_TRUE(sound);
    EXPECT_NEAR(static_cast<double>(sound->presentationTime()), static_cast<double>(sounds.front()), ProbeRounding);

    // Each kind's start relative to the origin, in its own time base: the
    // earlier kind starts at 0.
    const AVRational *videoBase = source->ioSource()->streamTimeBase(video);
    const AVRational *audioBase = source->ioSource()->streamTimeBase(audio);
    const double videoStart = static_cast<double>(source->startTime(0)) * videoBase->num / videoBase->den * 1e6;
    const double audioStart = static_cast<double>(source->startTime(1)) * audioBase->num / audioBase->den * 1e6;
    const qint64 probedVideoStart = probeTimeOrigin(path, {video}) - origin;
    const qint64 probedAudioStart = probeTimeOrigin(path, {audio}) - origin;
    EXPECT_NEAR(videoStart, static_cast<double>(probedVideoStart), 12.0); // a tick of 1/90000 is 11 us
    EXPECT_NEAR(audioStart, static_cast<double>(probedAudioStart), 12.0);
}

TEST_P(DemuxerTimeLine, SeeksShowThePictureAtTheTargetAndStartTheSoundThere)
{
    for (int64_t target : GetParam().targets) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(source->seekTo(target));
        // The picture on show at the target: the last one at or before it,
        // or the first of the file for a target before every picture.
        size_t expected = 0;
        for (size_t i = 0; i < pictures.size(); ++i) {
            if (pictures[i] <= target + ProbeRounding)
                expected = i;
        }
        for (size_t i = expected; i < std::min(expected + 4, pictures.size()); ++i) {
            ZTRef<ZTVideoFrame> frame = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
            ASSERT_TRUE(frame) << "picture " << i;
            EXPECT_NEAR(static_cast<double>(frame->presentationTime()), static_cast<double>(pictures[i]), ProbeRounding)
                << "picture " << i << (i == expected ? " (the first after the seek)" : "");
        }
        // The sound starts at the target itself, not at the block around it.
        ZTRef<ZTAudioFrame> sound = ZTRef<ZTAudioFrame>::adopt(source->nextAudioFrame());
        ASSERT_TRUE(sound);
        const int64_t sample = 1000000 / sound->avFrame()->sample_rate + 1;
        const int64_t firstSound = std::max<int64_t>(target, sounds.front());
        EXPECT_GE(sound->presentationTime(), firstSound - static_cast<int64_t>(ProbeRounding));
        EXPECT_LE(sound->presentationTime(), firstSound + sample);
    }
}

// Pictures the decoder still holds when a seek comes (decoded ahead, held
// back for reordering, drained at the end) belong to the old place.
TEST_P(DemuxerTimeLine, NothingOfTheOldPlaceComesAfterASeek)
{
    const int64_t nearEnd = pictures[pictures.size() - 3];
    const int64_t early = pictures[pictures.size() / 4];
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(source->seekTo(nearEnd));
        ZTRef<ZTVideoFrame> last = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
        ASSERT_TRUE(last);
        EXPECT_NEAR(static_cast<double>(last->presentationTime()), static_cast<double>(nearEnd), ProbeRounding);
        ZTRef<ZTAudioFrame> sound = ZTRef<ZTAudioFrame>::adopt(source->nextAudioFrame());
        ASSERT_TRUE(source->seekTo(early));
        ZTRef<ZTVideoFrame> first = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
        ASSERT_TRUE(first);
        EXPECT_NEAR(static_cast<double>(first->presentationTime()), static_cast<double>(early), ProbeRounding);
        sound = ZTRef<ZTAudioFrame>::adopt(source->nextAudioFrame());
        ASSERT_TRUE(sound);
        EXPECT_LT(sound->presentationTime(), early + 100000) << "the sound of the new place";
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, DemuxerTimeLine, testing::ValuesIn(Cases), caseName);
