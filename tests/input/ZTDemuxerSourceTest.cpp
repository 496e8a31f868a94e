/*
 * Checks ZTDemuxerSource against ffprobe and FFmpeg reference decoding: frame and sample counts,
 * pts order, seeks with and without the decoder cache, replays after the end, cover pictures,
 * estimated time stamps, streams without time stamps, audio stream switching, buffer source
 * parameters, open results, damaged files and refused hardware. Most tests open a fixture, pull
 * media through the source, and compare the pts or MD5 lists with what the probe helpers read from
 * the same file.
 */
#include "InputTestSupport.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTAudioDescription.h"
#include "ZTAudioFrame.h"
#include "ZTBufferSrcParameter.h"
#include "ZTFileIOSource.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {
// Counts non-overlapping matches, because each search resumes after the end of the last match; for
// example, "aa" occurs once in "aaa".
int countOf(const std::string &text, const std::string &part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Pulls up to count frames of one kind and returns their pts.
std::vector<int64_t> videoPts(ZTDemuxerSource *source, int count)
{
    // Stops early on a null frame at the end of the stream, so the result can be shorter than
    // count; each frame is adopted and released at the end of its iteration.
    std::vector<int64_t> pts;
    while (static_cast<int>(pts.size()) < count) {
        ZTRef<ZTVideoFrame> frame = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
        if (!frame)
            break;
        pts.push_back(frame->pts());
    }
    return pts;
}
}

TEST(DemuxerSource, EveryFrameAndSampleComesOutAsFfprobeDecodesThem)
{
    // Frame-threaded and B-frame decoders hold pictures back until drained.
    const char *fixtures[] = {"av_5s.mp4",    "video_only_2s.mp4", "audio_only_3s.m4a", "in_multi_audio.mkv",
                              "in_10bit.mp4", "in_raw_30fps.h264", "in_cover.mp3",      "in_gop.mp4"};
    for (const char *fixture : fixtures) {
        SCOPED_TRACE(fixture);
        ZTRef<ZTDemuxerSource> source = openDemuxer(fixture);
        const QJsonArray streams = probeStreams(fixturePath(fixture), true);
        const PulledMedia pulled = pullMedia(source.get());
        const int video = source->videoStreamIndex();
        const int audio = source->audioStreamIndex();
        // A missing stream (negative index) must yield no frames at all.
        const qint64 videoFrames = video >= 0 ? probeInteger(streams.at(video).toObject().value("nb_read_frames")) : 0;
        const qint64 audioFrames = audio >= 0 ? probeInteger(streams.at(audio).toObject().value("nb_read_frames")) : 0;
        EXPECT_EQ(static_cast<qint64>(pulled.videoPts.size()), videoFrames);
        EXPECT_EQ(static_cast<qint64>(pulled.audioPts.size()), audioFrames);
        qint64 samples = 0;
        // The audio samples pulled must equal the sum of nb_samples over every frame the probe
        // decodes.
        if (audio >= 0) {
            for (const QJsonValue &frame : probeFrames(fixturePath(fixture), audio, "nb_samples"))
                samples += probeInteger(frame.toObject().value("nb_samples"));
        }
        EXPECT_EQ(pulled.audioSamples, samples);
        EXPECT_TRUE(std::is_sorted(pulled.videoPts.begin(), pulled.videoPts.end()));
        EXPECT_TRUE(std::is_sorted(pulled.audioPts.begin(), pulled.audioPts.end()));
        // End of stream is only required for the kinds the file actually has.
        EXPECT_TRUE(source->isEndOfStream(ZTMediaKind::Video) || video < 0);
        EXPECT_TRUE(source->isEndOfStream(ZTMediaKind::Audio) || audio < 0);
    }
}

class DemuxerSeek : public testing::TestWithParam<bool> {};

TEST_P(DemuxerSeek, DecodesFromTheKeyFrameAndDropsWhatComesBeforeTheTarget)
{
    const QString fixture = "in_gop.mp4"; // a key frame every second, from 0
    ZTRef<ZTDemuxerSource> source = openDemuxer(fixture);
    // The parameter runs the same seeks once with the decoder cache and once without it.
    source->setUseDecoderCache(GetParam());
    const int video = source->videoStreamIndex();
    const AVRational *timeBase = source->ioSource()->streamTimeBase(video);
    ASSERT_NE(timeBase, nullptr);
    std::vector<int64_t> frames;
    for (const QJsonValue &frame : probeFrames(fixturePath(fixture), video, "pts"))
        frames.push_back(probeInteger(frame.toObject().value("pts")));
    ASSERT_GT(frames.size(), 100u);
    // Reading up to 120 frames first means the seeks start from the middle of the stream rather
    // than from a fresh source.
    ASSERT_EQ(pullMedia(source.get(), 120).videoPts.empty(), false);

    // Targets are in microseconds and are out of order, so the test covers both forward and
    // backward seeks.
    const int64_t targets[] = {2500000, 300000, 5200000, 4000000, 0};
    for (int64_t target : targets) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(source->seekTo(target));
        // Converts the target to stream ticks; for example, with a time base of 1/90000, 2500000
        // µs becomes 2500000 × 90000 / 1 / 1000000 = 225000, with any remainder truncated.
        const int64_t targetPts = target * timeBase->den / timeBase->num / 1000000;
        // upper_bound finds the first pts past the target, so stepping back one gives the picture
        // on show at the target. This relies on the first pts being no later than the target; the
        // fixture starts at 0.
        const auto onShow = std::upper_bound(frames.begin(), frames.end(), targetPts) - 1;
        const std::vector<int64_t> following = videoPts(source.get(), 12);
        // Pictures decoded between the key frame and the target must be dropped, so the first
        // picture out is the one on show at the target.
        EXPECT_EQ(following, std::vector<int64_t>(onShow, onShow + 12)) << "the picture at the target, then on";

        ZTRef<ZTAudioFrame> audio = ZTRef<ZTAudioFrame>::adopt(source->nextAudioFrame());
        ASSERT_TRUE(audio);
        EXPECT_GE(audio->presentationTime(), target);
        // The window is one sample period at 44100 Hz in whole microseconds plus one: 1000000 /
        // 44100 = 22, so the time must lie in [target, target + 23).
        EXPECT_LT(audio->presentationTime(), target + 1000000 / 44100 + 1) << "the sound starts at the target";
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCache, DemuxerSeek, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             // Names the two instances Cache and Direct instead of 1 and 0.
                             return info.param ? std::string("Cache") : std::string("Direct");
                         });

TEST(DemuxerSource, DecodesAgainAfterSeekingBackFromTheEnd)
{
    const QString fixture = "in_gop.mp4";
    ZTRef<ZTDemuxerSource> source = openDemuxer(fixture);
    const PulledMedia whole = pullMedia(source.get());
    ASSERT_TRUE(source->isEndOfStream(ZTMediaKind::Video));
    // Once drained, further calls keep returning null.
    EXPECT_EQ(source->nextVideoFrame(), nullptr);
    EXPECT_EQ(source->nextAudioFrame(), nullptr);

    ASSERT_TRUE(source->seekTo(0));
    // The seek clears end of stream, and the replay must give the same pts list and sample count
    // as the first pass.
    EXPECT_FALSE(source->isEndOfStream(ZTMediaKind::Video));
    const PulledMedia again = pullMedia(source.get());
    EXPECT_EQ(again.videoPts, whole.videoPts);
    EXPECT_EQ(again.audioSamples, whole.audioSamples);

    ASSERT_TRUE(source->seekTo(3000000));
    const std::vector<int64_t> tail = videoPts(source.get(), 1000);
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.back(), whole.videoPts.back());
    const AVRational *timeBase = source->ioSource()->streamTimeBase(source->videoStreamIndex());
    const int64_t onShow = *(
        std::upper_bound(whole.videoPts.begin(), whole.videoPts.end(), int64_t(3) * timeBase->den / timeBase->num) - 1);
    EXPECT_EQ(tail.front(), onShow) << "the picture on show at 3 s";
}

// A cover picture belongs to no moment of the file: it comes once from
// wherever decoding starts, stamped with that place, and is ffmpeg's picture.
// (The container stamps it with its clock after a rewind, which put it before
// the file's start.)
TEST(DemuxerSource, ACoverComesOnceFromWhereDecodingStarts)
{
    for (const char *fixture : {"media_cover_png.mp3", "media_cover_jpeg.m4a", "media_cover_png.flac"}) {
        const std::vector<std::string> cover = referenceMd5s(fixturePath(fixture));
        ASSERT_EQ(cover.size(), 1u) << fixture;
        for (bool cache : {false, true}) {
            SCOPED_TRACE(testing::Message() << fixture << (cache ? " cached" : " direct"));
            ZTRef<ZTDemuxerSource> source = openDemuxer(fixture);
            source->setUseDecoderCache(cache);
            EXPECT_TRUE(source->videoIsStillCover());
            // -1 marks the first pass, which reads without seeking.
            const int64_t unsought = -1;
            for (int64_t target : {unsought, int64_t{1500000}, int64_t{0}, int64_t{2900000}}) {
                SCOPED_TRACE(target);
                if (target != unsought) {
                    ASSERT_TRUE(source->seekTo(target));
                }
                auto picture = ZTRef<ZTVideoFrame>::adopt(source->nextVideoFrame());
                ASSERT_TRUE(picture);
                // The cover is stamped with the seek target, or with 0 on the pass without a seek.
                EXPECT_EQ(picture->presentationTime(), std::max<int64_t>(target, 0));
                EXPECT_EQ(pictureMd5(picture->avFrame()), cover.front());
                // After its single cover picture, video reports end of stream again for every
                // seek.
                EXPECT_EQ(source->nextVideoFrame(), nullptr);
                EXPECT_TRUE(source->isEndOfStream(ZTMediaKind::Video));
            }
        }
    }
    // An ordinary video stream is not taken for a still cover.
    EXPECT_FALSE(openDemuxer("av_5s.mp4")->videoIsStillCover());
}

TEST(DemuxerSource, EstimatesTimeStampsTheStreamDoesNotCarry)
{
    struct VideoCase {
        int tbNum, tbDen, rateNum, rateDen;
        int64_t step; // one frame period in ticks plus one tick, or 1/25 s
    };
    // Single precision with truncation, so a period can come out one short.
    const VideoCase videoCases[] = {
        {1, 30, 30, 1, 2},          {1, 1000, 0, 0, 39},           // 1000 x 0.04f = 39.99999911
        {1, 1200000, 30, 1, 40001}, {1, 90000, 30000, 1001, 3003}, // 90000 x (1001 / 30000.f) = 3002.9998
        {1, 25, 0, 1, 0},                                          // 25 x 0.04f = 0.99999998
    };
    for (const VideoCase &test : videoCases) {
        // Each case calls estimateVideoTime three times from 0, and every call must add the same
        // step. The expected steps show a period plus one tick when a rate is known (1200000 / 30
        // + 1 = 40001). Without a rate they show 1/25 s truncated in float, which gives 39 at
        // 1/1000 and 0 at 1/25.
        SCOPED_TRACE(testing::Message() << test.tbNum << "/" << test.tbDen << " at " << test.rateNum << "/"
                                        << test.rateDen);
        int64_t time = 0;
        for (int frame = 1; frame <= 3; ++frame) {
            time = ZTDemuxerSource::estimateVideoTime(time, test.tbNum, test.tbDen, test.rateNum, test.rateDen);
            EXPECT_EQ(time, test.step * frame);
        }
    }
    struct AudioCase {
        int tbNum, tbDen, samples, rate;
        int64_t step;
    };
    // Expected steps are sample count over rate in time-base ticks, truncated: 1024 / 44100 × 1000
    // = 23.2 becomes 23, and a rate of 0 adds nothing.
    const AudioCase audioCases[] = {
        {1, 44100, 1024, 44100, 1023}, // 44100 x (1024 / 44100.f) = 1023.99998
        {1, 1000, 1152, 48000, 24},
        {1, 1000, 1024, 44100, 23},
        {1, 48000, 960, 0, 0},
    };
    for (const AudioCase &test : audioCases) {
        SCOPED_TRACE(testing::Message() << test.samples << " samples at " << test.rate);
        // Starting from 100 shows that the step is added to the previous time.
        EXPECT_EQ(ZTDemuxerSource::estimateAudioTime(100, test.tbNum, test.tbDen, test.samples, test.rate),
                  100 + test.step);
    }
}

TEST(DemuxerSource, StreamWithoutTimeStampsCanOnlyBeRewound)
{
    const QString fixture = "in_raw_30fps.h264"; // 30 fps, time base 1/1200000, no time stamps
    ZTRef<ZTDemuxerSource> source = openDemuxer(fixture);
    const AVRational *timeBase = source->ioSource()->streamTimeBase(source->videoStreamIndex());
    ASSERT_NE(timeBase, nullptr);
    // 1200000 / 30 / 1 + 1 = 40001 ticks, the estimated period plus one tick.
    const int64_t step = timeBase->den / 30 / timeBase->num + 1;

    const std::vector<int64_t> first = videoPts(source.get(), 10);
    ASSERT_EQ(first.size(), 10u);
    // The first picture is stamped one step after 0, not at 0.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], step * static_cast<int64_t>(i + 1)) << i;

    // A seek to a non-zero time is refused, and reading carries on with the eleventh picture as if
    // no seek had been asked.
    EXPECT_FALSE(source->seekTo(1500000));
    EXPECT_EQ(videoPts(source.get(), 1).front(), step * 11);

    // Rewinding to 0 is allowed; it restarts the estimate at one step and delivers every frame the
    // probe reads.
    ASSERT_TRUE(source->seekTo(0));
    const std::vector<int64_t> rewound = videoPts(source.get(), 1000);
    const qint64 frames =
        probeInteger(probeStreams(fixturePath(fixture), true).at(0).toObject().value("nb_read_frames"));
    EXPECT_EQ(static_cast<qint64>(rewound.size()), frames);
    EXPECT_EQ(rewound.front(), step);
}

TEST(DemuxerSource, FailedSeekOnAStreamWithoutTimeStampsKeepsItPlayable)
{
    ZTRef<ZTDemuxerSource> source = openDemuxer("in_raw_30fps.h264");
    // Before any picture the source cannot know yet that times are missing.
    EXPECT_FALSE(source->seekTo(1500000));
    // After the failed seek the source still gives as many pictures as a freshly opened one.
    EXPECT_EQ(videoPts(source.get(), 1000).size(), pullMedia(openDemuxer("in_raw_30fps.h264").get()).videoPts.size());
}

TEST(DemuxerSource, SwitchingTheAudioStreamGoesOnFromTheCurrentPosition)
{
    ZTRef<ZTDemuxerSource> source = openDemuxer("in_multi_audio.mkv"); // aac 44.1k, mp3 22.05k, flac 16k
    ZTIOSource *input = source->ioSource();
    // Reading 80 frames first gives the switch a position to continue from.
    const PulledMedia before = pullMedia(source.get(), 80);
    ASSERT_FALSE(before.audioPts.empty());
    EXPECT_EQ(before.audioSampleRates.back(), 44100);

    struct Case {
        int ordinal;
        int sampleRate;
    };
    for (const Case &test : {Case{1, 22050}, Case{2, 16000}, Case{0, 44100}}) {
        SCOPED_TRACE(test.ordinal);
        // The position is the time of the last video packet read, clamped to 0 when it is
        // negative.
        const int64_t position = std::max(input->lastPacketTime(ZTMediaKind::Video), int64_t(0));
        const int stream = input->audioStreamAt(test.ordinal);
        ASSERT_EQ(source->selectAudioStream(stream), 0);
        EXPECT_EQ(source->audioStreamIndex(), stream);
        // Audio packets queued for the old stream are dropped when the stream is switched.
        EXPECT_EQ(input->queuedPacketCount(ZTMediaKind::Audio), 0);
        ZTRef<ZTAudioFrame> frame = ZTRef<ZTAudioFrame>::adopt(source->nextAudioFrame());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->avFrame()->sample_rate, test.sampleRate);
        // Time base 1/1000: the new stream starts near where reading was.
        EXPECT_NEAR(static_cast<double>(frame->pts()), static_cast<double>(position), 500.0);
        // Reading on before the next switch moves the position forward, and the last case goes
        // back to the first stream.
        pullMedia(source.get(), 30);
    }
}

TEST(DemuxerSource, BufferSourceParameterFollowsTheSelectedStreams)
{
    struct Case {
        const char *fixture;
        int index;
        bool exists;
    };
    // Indexes 7 and -7 are out of range and give no parameter. -1 gives one for the file with
    // video but not for the audio-only file.
    const Case cases[] = {
        {"av_5s.mp4", 7, false},  {"av_5s.mp4", -1, true},          {"av_5s.mp4", 0, true},
        {"av_5s.mp4", 1, true},   {"audio_only_3s.m4a", -1, false}, {"audio_only_3s.m4a", 0, true},
        {"av_5s.mp4", -7, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.fixture) + " " + std::to_string(test.index));
        ZTRef<ZTDemuxerSource> source = openDemuxer(test.fixture);
        ZTRef<ZTBufferSrcParameter> parameter =
            ZTRef<ZTBufferSrcParameter>::adopt(source->bufferSourceParameter(test.index));
        EXPECT_EQ(static_cast<bool>(parameter), test.exists);
        if (parameter) {
            // The parameter carries the source's video hardware device, which is null under
            // software decoding.
            EXPECT_EQ(parameter->hardwareDevice(), source->videoHardwareDevice());
        }
    }
}

TEST(DemuxerSource, OpenAnswersWhatTheFileOffers)
{
    struct Case {
        const char *fixture;
        int result;
        bool video, audio, subtitle;
        int videoCodec;
    };
    // Every case expects the same videoCodec value, whether or not the file has a video stream; a
    // file without streams fails to open with -1.
    const Case cases[] = {
        {"audio_only_3s.m4a", 0, false, true, false, 101},
        {"in_subtitle_only.srt", 0, false, false, true, 101},
        {"in_text_subtitle.mkv", 0, true, true, true, 101},
        {"in_no_streams.ffmeta", -1, false, false, false, 101},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.fixture);
        ZTRef<ZTDemuxerSource> source =
            ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(fixturePathUtf8(test.fixture).c_str()));
        EXPECT_EQ(source->open(1), test.result);
        EXPECT_EQ(source->hasVideoDecoder(), test.video);
        EXPECT_EQ(source->hasAudioDecoder(), test.audio);
        EXPECT_EQ(source->hasSubtitleStream(), test.subtitle);
        EXPECT_EQ(source->videoCodec(), test.videoCodec);
        // A non-zero subtitle codec id must go together with having a subtitle stream.
        EXPECT_EQ(source->subtitleCodecId() != 0, test.subtitle);
        ZTRef<ZTVideoDescription> video = ZTRef<ZTVideoDescription>::adopt(source->videoDescription());
        EXPECT_EQ(static_cast<bool>(video), test.video);
        ZTRef<ZTAudioDescription> audio = ZTRef<ZTAudioDescription>::adopt(source->audioDescription());
        EXPECT_EQ(static_cast<bool>(audio), test.audio);
    }
    ZTRef<ZTDemuxerSource> ntsc = openDemuxer("in_multi_audio.mkv");
    // This fixture's rate must come out close to 29.97, and a file without video reports 0.
    EXPECT_NEAR(ntsc->frameRate(), 29.97f, 0.001f);
    EXPECT_EQ(openDemuxer("in_subtitle_only.srt")->frameRate(), 0.0f);
}

TEST(DemuxerSource, DamagedFilesFailOrDeliverUntilTheDamageAndEnd)
{
    struct Case {
        const char *fixture;
        bool opens;
    };
    const Case cases[] = {
        {"in_empty.mp4", false},         {"in_random.mkv", false},
        {"in_text.mp4", false},          {"in_half_moov_at_end.mp4", false},
        {"in_half_faststart.mp4", true}, {"in_truncated_mid_frame.mkv", true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.fixture);
        ZTRef<ZTDemuxerSource> source =
            ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(fixturePathUtf8(test.fixture).c_str()));
        // Stdout is captured during open only to keep it quiet; the text is discarded.
        testing::internal::CaptureStdout();
        const int result = source->open(1);
        testing::internal::GetCapturedStdout();
        if (!test.opens) {
            // A file that fails to open must still answer every read with null and refuse a seek.
            EXPECT_LT(result, 0);
            EXPECT_EQ(source->nextVideoFrame(), nullptr);
            EXPECT_EQ(source->nextAudioFrame(), nullptr);
            EXPECT_EQ(source->nextSubtitleFrame(), nullptr);
            EXPECT_FALSE(source->seekTo(0));
            continue;
        }
        ASSERT_EQ(result, 0);
        const QJsonArray streams = probeStreams(fixturePath(test.fixture), true);
        const PulledMedia pulled = pullMedia(source.get());
        // Files that do open must deliver every picture the probe reads, reach end of stream on
        // both kinds, and replay identically after a seek to 0.
        EXPECT_GT(pulled.videoPts.size(), 0u);
        EXPECT_EQ(static_cast<qint64>(pulled.videoPts.size()),
                  probeInteger(streams.at(source->videoStreamIndex()).toObject().value("nb_read_frames")));
        EXPECT_TRUE(source->isEndOfStream(ZTMediaKind::Video));
        EXPECT_TRUE(source->isEndOfStream(ZTMediaKind::Audio));
        ASSERT_TRUE(source->seekTo(0));
        EXPECT_EQ(pullMedia(source.get()).videoPts, pulled.videoPts);
    }
}

TEST(DemuxerSource, HardwareRefusedGivesSoftwareContextsWithOneNoteEach)
{
    ZTRef<ZTDemuxerSource> source =
        ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(fixturePathUtf8("in_text_subtitle.mkv").c_str()));
    testing::internal::CaptureStderr();
    // Passing 0 refuses hardware, so each decoder context is created in software.
    ASSERT_EQ(source->open(0), 0);
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(notes, "m1 not support hardware\n"), 3); // video, audio, subtitle
    EXPECT_EQ(source->videoHardwareDevice(), nullptr);
    // Refusing hardware leaves no device and no hardware pixel format, yet pictures still decode.
    EXPECT_EQ(source->ioSource()->hardwarePixelFormat(), AV_PIX_FMT_NONE);
    EXPECT_EQ(videoPts(source.get(), 3).size(), 3u);
}
