/*
 * Exercises ZTTranscodingTask through its delegate and its output. Tests cover event and progress
 * order, frame-rate conversion, audio gaps, audio-only input, resampling, stopping, failed starts,
 * a source that never ends, mid-stream size changes and cover pictures. Most tests go through
 * convertFixture or convertWell and then inspect the written file with ffprobe helpers. The stop
 * test wires source, destination, task and StoppingDelegate itself, and sets the delegate's task
 * before starting.
 */
#include "FolderFiles.h"
#include "MediaProbe.h"
#include "PresetBuilder.h"
#include "TestFixtures.h"
#include "TranscodingTestSupport.h"
#include "ZTDemuxerSource.h"
#include "ZTRef.h"
#include "ZTTranscodingDestination.h"
#include "ZTTranscodingTask.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// H.264 and AAC in Matroska, at the source's rate or a chosen one.
ZTFormatDescription *mkvPreset(int frameRateNum = 0, int frameRateDen = 0)
{
    // Leaving both rate fields zero keeps the source's rate. The caller owns the returned
    // description, and every caller here adopts it into a ZTRef.
    PresetBuilder preset{4, 101, 1};
    preset.frameRateNum = frameRateNum;
    preset.frameRateDen = frameRateDen;
    return preset.build();
}

// Unlike a helper that skips attached pictures, this one returns the first stream of the type,
// covers included. The cover test relies on that. countFrames is passed through to probeStreams.
QJsonObject streamOfType(const QString &path, const char *type, bool countFrames = false)
{
    for (const QJsonValue &stream : probeStreams(path, countFrames)) {
        if (stream.toObject().value("codec_type") == type)
            return stream.toObject();
    }
    return {};
}

// Converts a fixture with a preset made here; the test fails unless the
// conversion starts and succeeds.
ConversionResult convertWell(const QString &fixture, const PresetBuilder &preset, const QString &output)
{
    // Failures are recorded with EXPECT, so the caller still gets the result and goes on to its
    // own checks.
    ZTRef<ZTFormatDescription> format = ZTRef<ZTFormatDescription>::adopt(preset.build());
    const ConversionResult result = convertFixture(fixture, format.get(), output);
    EXPECT_EQ(result.start, 0);
    EXPECT_EQ(result.code, 0);
    return result;
}

// Where the last audio packet ends, in microseconds.
qint64 audioEnd(const QString &path)
{
    // A file without audio gives index -1 through toInt's default.
    const int index = streamOfType(path, "audio").value("index").toInt(-1);
    const QJsonArray packets = probePackets(path, index, "pts_time,duration_time");
    if (packets.isEmpty())
        return -1;
    const QJsonObject last = packets.last().toObject();
    // The end is the last listed packet's pts plus its duration.
    return probeMicroseconds(last.value("pts_time")) + probeMicroseconds(last.value("duration_time"));
}

TEST(TranscodingTask, ReportsStartRisingProgressThenOneThenCompletion)
{
    QTemporaryDir folder;
    ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(mkvPreset());
    const ConversionResult result = convertFixture("conv_30fps.mp4", preset.get(), folder.filePath("out.mkv"));
    ASSERT_EQ(result.start, 0);
    EXPECT_EQ(result.code, 0);
    // At least four events: a start, two or more progress reports and a completion.
    ASSERT_GE(result.events.size(), 4u);
    EXPECT_EQ(result.events.front(), "started");
    EXPECT_EQ(result.events.back(), "complete");
    EXPECT_EQ(std::count(result.events.begin(), result.events.end(), "paused"), 0);
    ASSERT_GE(result.progress.size(), 3u);
    EXPECT_FLOAT_EQ(result.progress.back(), 1.0f);
    // Every step but the last must rise by more than 0.001. The final 1.0 is left out because it
    // may follow a value already close to 1.
    for (size_t i = 1; i + 1 < result.progress.size(); ++i)
        EXPECT_GT(result.progress[i] - result.progress[i - 1], 0.001f) << "at " << i;
    // The conversion went through: the value before the final 1.0 is close to the end.
    EXPECT_GT(result.progress[result.progress.size() - 2], 0.9f);
}

TEST(TranscodingTask, LaysPicturesOnTheOutputRateByDroppingOrRepeating)
{
    struct Case {
        const char *fixture;
        int sourceFrames;
    } cases[] = {{"conv_30fps.mp4", 60}, {"conv_20fps.mkv", 40}};
    QTemporaryDir folder;
    // The preset is given 1 and 25 as its rate fields, and the output is expected at r_frame_rate
    // 25/1.
    ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(mkvPreset(1, 25));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        ASSERT_EQ(probeInteger(streamOfType(fixturePath(c.fixture), "video", true).value("nb_read_frames")),
                  c.sourceFrames);
        const QString output = folder.filePath(QString(c.fixture) + ".mkv");
        const ConversionResult result = convertFixture(c.fixture, preset.get(), output);
        ASSERT_EQ(result.start, 0);
        EXPECT_EQ(result.code, 0);
        const QJsonObject video = streamOfType(output, "video", true);
        EXPECT_EQ(video.value("r_frame_rate").toString(), "25/1");
        // Two seconds at 25 frames per second, whatever the source's rate.
        EXPECT_EQ(probeInteger(video.value("nb_read_frames")), 50);
        // Every picture one slot after the other (the muxer may shift them all alike).
        const QJsonArray frames = probeFrames(output, video.value("index").toInt(), "pts_time");
        ASSERT_FALSE(frames.isEmpty());
        // Times are measured from the first frame, so a uniform shift is allowed. Frame i must sit
        // exactly i × 40000 µs later; frame 3, for example, at first + 120000. offSlot records the
        // first frame that does not.
        const qint64 first = probeMicroseconds(frames.at(0).toObject().value("pts_time"));
        int offSlot = -1;
        for (int i = 0; i < frames.size() && offSlot < 0; ++i) {
            if (probeMicroseconds(frames.at(i).toObject().value("pts_time")) - first != i * 40000)
                offSlot = i;
        }
        EXPECT_EQ(offSlot, -1);
    }
}

TEST(TranscodingTask, FillsAnAudioGapWithSilence)
{
    QTemporaryDir folder;
    const QString source = fixturePath("conv_audio_gap.mkv");
    // The source's audio jumps from 1 s to 2 s.
    const QJsonArray sourcePackets =
        probePackets(source, streamOfType(source, "audio").value("index").toInt(), "pts_time");
    qint64 largestStep = 0;
    // Finds the largest step between consecutive audio packets. It must exceed 0.9 s to prove the
    // fixture has the gap.
    for (int i = 1; i < sourcePackets.size(); ++i)
        largestStep =
            std::max(largestStep, probeMicroseconds(sourcePackets.at(i).toObject().value("pts_time"))
                                      - probeMicroseconds(sourcePackets.at(i - 1).toObject().value("pts_time")));
    ASSERT_GT(largestStep, 900000);

    const QString output = folder.filePath("gap.mkv");
    // The output's audio must end within 50 ms of the source's last audio packet end. That is only
    // possible if the gap was filled rather than closed up.
    convertWell("conv_audio_gap.mkv", PresetBuilder{4, 101, 1}, output);
    // Written contiguously, the audio lasts as long as the source's timeline:
    // three seconds, not the two that were recorded.
    EXPECT_NEAR(audioEnd(output), audioEnd(source), 50000);
}

TEST(TranscodingTask, AudioOnlySourceWritesAudioAndProgressFollowsIt)
{
    QTemporaryDir folder;
    const QString output = folder.filePath("audio.mp4");
    const ConversionResult result = convertWell("audio_only_3s.m4a", PresetBuilder{0, 101, 1}, output);
    const QJsonArray streams = probeStreams(output);
    // Exactly one stream is allowed, so no empty video track may be written.
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams.at(0).toObject().value("codec_type").toString(), "audio");
    EXPECT_NEAR(audioEnd(output), audioEnd(fixturePath("audio_only_3s.m4a")), 50000);
    // A 3 s source reported in steps: many values before the final 1.0.
    EXPECT_GT(result.progress.size(), 20u);
    // The value before the final 1.0 must exceed 0.9, so progress followed the audio to its end.
    EXPECT_GT(result.progress[result.progress.size() - 2], 0.9f);
}

TEST(TranscodingTask, ResamplesToARateTheEncoderTakes)
{
    QTemporaryDir folder;
    const QString output = folder.filePath("high.mp3");
    convertWell("conv_96k.wav", PresetBuilder{1, 0, 2}, output);
    const QJsonObject audio = streamOfType(output, "audio");
    // ffprobe reports sample_rate as a string. The 96 kHz source must come out at 48000.
    EXPECT_EQ(audio.value("sample_rate").toString(), "48000");
    // One second of sound, give or take the encoder's frame and padding.
    EXPECT_NEAR(probeMicroseconds(probeMedia(output, {"-show_format"}).value("format").toObject().value("duration")),
                1000000, 80000);
}

TEST(TranscodingTask, StopMidWayEndsWithCancelAndLeavesNoFile)
{
    QTemporaryDir folder;
    const QString output = folder.filePath("stopped.mkv");
    ZTRef<ZTDemuxerSource> source = ZTRef<ZTDemuxerSource>::adopt(openFixtureSource("conv_30fps.mp4"));
    ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(mkvPreset());
    // The delegate gets the threshold 0.2, and the checks below allow a last progress of up to
    // 0.5.
    ZTRef<StoppingDelegate> delegate = ZTRef<StoppingDelegate>::adopt(new StoppingDelegate(0.2f));
    auto *destination = new ZTTranscodingDestination(output.toUtf8().constData(), preset.get(), source.get());
    ZTRef<ZTTranscodingTask> task = ZTRef<ZTTranscodingTask>::adopt(new ZTTranscodingTask(source.get(), destination));
    delegate->task = task.get();
    task->setDelegate(delegate.get());
    // A task is Idle before startTranscoding and Finished after join, whether the run was
    // cancelled or not.
    EXPECT_EQ(task->state(), ZTTranscodingState_Idle);
    ASSERT_EQ(task->startTranscoding(), 0);
    EXPECT_EQ(delegate->waitForCompletion(), ZTTranscodingComplete_cancel);
    task->join();
    EXPECT_EQ(task->state(), ZTTranscodingState_Finished);
    // Stopping again, or starting again, changes nothing.
    task->stop();
    EXPECT_EQ(task->startTranscoding(), -1);
    EXPECT_EQ(task->state(), ZTTranscodingState_Finished);

    // Never reported as done, and nothing of it is left.
    const std::vector<float> progress = delegate->progress();
    ASSERT_GE(progress.size(), 1u);
    EXPECT_LT(progress.back(), 0.5f);
    EXPECT_EQ(delegate->events().back(), "complete");
    // A cancel leaves both the failure reason and the final path as empty strings.
    EXPECT_STREQ(task->failureReason(), "");
    EXPECT_STREQ(task->finalPath(), "");
    EXPECT_TRUE(folderFiles(folder.path()).isEmpty());
}

TEST(TranscodingTask, FailedStartsReportNothing)
{
    QTemporaryDir folder;
    ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(mkvPreset());
    // Each case pairs an output path with the start code and failure text it must produce. In
    // every case the delegate must get no events and no file may appear.
    struct Case {
        QString output;
        int start;
        const char *reason;
    } cases[] = {
        {folder.filePath("out.nosuchcontainer"), -1, "The output format cannot be written"},
        {folder.filePath("missing/folder/out.mkv"), -2, "No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        const ConversionResult result = convertFixture("conv_tiny.mp4", preset.get(), c.output);
        EXPECT_EQ(result.start, c.start);
        EXPECT_TRUE(result.events.empty());
        EXPECT_NE(result.failure.find(c.reason), std::string::npos) << result.failure;
        EXPECT_FALSE(QFileInfo::exists(c.output));
    }
    // An encoder that cannot open (MPEG-1 has no 20 fps) fails the preparation.
    ZTRef<ZTFormatDescription> mpeg1 = ZTRef<ZTFormatDescription>::adopt(PresetBuilder{6, 114, 3}.build());
    const ConversionResult mpeg1Result = convertFixture("conv_20fps.mkv", mpeg1.get(), folder.filePath("out.ts"));
    // The encoder failure also shows as start -1 with no events.
    EXPECT_EQ(mpeg1Result.start, -1);
    EXPECT_TRUE(mpeg1Result.events.empty());
}

// A source whose audio decoder gives nothing and never reaches its end, as
// one whose audio codec has no working decoder.
class DeadAudioSource : public ZTDemuxerSource {
public:
    using ZTDemuxerSource::ZTDemuxerSource;
    // Returns null on every call, so the task never receives an audio frame.
    ZTAudioFrame *nextAudioFrame() override { return nullptr; }
    // Audio never reports its end, while the other kinds keep the base class's answer, so the task
    // waits on audio alone.
    bool isEndOfStream(int kind) override
    {
        return kind == ZTMediaKind::Audio ? false : ZTDemuxerSource::isEndOfStream(kind);
    }
};

TEST(TranscodingTask, SourceThatNeverEndsIsGivenUpWithFailure)
{
    QTemporaryDir folder;
    ZTRef<DeadAudioSource> source =
        ZTRef<DeadAudioSource>::adopt(new DeadAudioSource(fixturePathUtf8("conv_tiny.mp4").c_str()));
    // The source is opened before conversion, and any nonzero return stops the test.
    ASSERT_EQ(source->open(1), 0);
    ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(mkvPreset());
    const QString output = folder.filePath("dead.mkv");
    const ConversionResult result = convertSource(source.get(), preset.get(), output);
    ASSERT_EQ(result.start, 0);
    EXPECT_EQ(result.code, ZTTranscodingComplete_failure);
    // The exact reason must be given, and no output file may remain.
    EXPECT_EQ(result.failure, "The source could not be read to its end");
    EXPECT_FALSE(QFileInfo::exists(output));
}
}

namespace {
TEST(TranscodingTask, PicturesThatChangeSizeMidStreamAreAllScaledToTheOutputSize)
{
    // 25 pictures of 160x120, then 25 of 320x240.
    QTemporaryDir folder;
    const QString output = folder.filePath("sizes.mkv");
    // The preset asks for 640x480. Both the 160x120 and the 320x240 pictures must come out at that
    // size, all 50 of them.
    convertWell("media_size_change.mkv", PresetBuilder{4, 101, 0, 640, 480}, output);
    const QJsonObject video = streamOfType(output, "video", true);
    EXPECT_EQ(video.value("width").toInt(), 640);
    EXPECT_EQ(video.value("height").toInt(), 480);
    EXPECT_EQ(probeInteger(video.value("nb_read_frames")), 50);
}
}

namespace {
TEST(TranscodingTask, TheSourcesCoverPictureIsKept)
{
    QTemporaryDir folder;
    const QString output = folder.filePath("cover.mp3");
    convertWell("in_cover.mp3", PresetBuilder{1, 0, 2}, output);
    // The cover must survive as an MJPEG stream marked attached_pic, beside the MP3 audio.
    const QJsonObject cover = streamOfType(output, "video");
    EXPECT_EQ(cover.value("codec_name").toString(), "mjpeg");
    EXPECT_EQ(cover.value("disposition").toObject().value("attached_pic").toInt(), 1);
    EXPECT_EQ(streamOfType(output, "audio").value("codec_name").toString(), "mp3");
}
}
