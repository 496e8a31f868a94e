/*
 * Checks the tool's info, decode and subs commands against ffprobe's view of the same fixture
 * files, using the MediaProbe helpers. Info must agree on container format, stream counts per
 * type, per-stream language, the selected video's frame rate and the duration of the selected
 * streams. Decode must count every frame and audio sample, and after a seek must start video at
 * the picture on show. Subs must list DVD subtitle pictures at their packet times and fixture
 * sizes. Files that cannot be opened answer with a single negative "open" field and exit 1, and
 * wrong arguments exit 2 with usage.
 */
#include "DVDSubFixture.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "TestProcess.h"
#include "ToolJsonRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
// Reads the frame count ffprobe reports for a stream; a negative index, meaning no stream of that
// kind was selected, counts as 0 frames.
qint64 readFrames(const QJsonArray &streams, int index)
{
    return index >= 0 ? probeInteger(streams.at(index).toObject().value("nb_read_frames")) : 0;
}
}

TEST(InfoCommand, AgreesWithFfprobe)
{
    for (const char *fixture : {"av_5s.mp4", "in_multi_audio.mkv", "in_cover.mp3", "in_text_subtitle.mkv"}) {
        SCOPED_TRACE(fixture);
        const QString path = fixturePath(fixture);
        const ToolRun run = runTool({"info", path});
        ASSERT_EQ(run.exitCode, 0);
        const QJsonObject &info = run.object;
        const QJsonObject probed = probeMedia(path, {"-show_streams", "-show_format"});
        const QJsonArray streams = probed.value("streams").toArray();
        const QJsonObject format = probed.value("format").toObject();

        EXPECT_EQ(info.value("open").toInt(-99), 0);
        EXPECT_EQ(info.value("format").toString(), format.value("format_name").toString());
        // The duration counts from the file's start: the earliest start of
        // the selected video (a cover image aside) and audio streams.
        const QJsonObject chosen = info.value("selected").toObject();
        // The selected audio stream always counts toward the duration; the video stream counts
        // only when its attached_pic disposition is 0, so a cover image does not stretch the time
        // line.
        QList<int> played{chosen.value("audio").toInt()};
        const int shown = chosen.value("video").toInt();
        if (streams.at(shown).toObject().value("disposition").toObject().value("attached_pic").toInt() == 0)
            played << shown;
        // The tool's duration must match the probed time line within 2 microseconds.
        EXPECT_NEAR(info.value("duration_us").toDouble(), static_cast<double>(probeTimeLineLength(path, played)), 2.0);
        // All three types start at 0, so a file without subtitles must still report "subtitle": 0;
        // stream types outside these three are not counted.
        QJsonObject counts{{"video", 0}, {"audio", 0}, {"subtitle", 0}};
        const QJsonArray languages = info.value("languages").toArray();
        ASSERT_EQ(languages.size(), streams.size());
        for (int i = 0; i < streams.size(); ++i) {
            const QJsonObject stream = streams.at(i).toObject();
            const QString type = stream.value("codec_type").toString();
            if (counts.contains(type))
                counts[type] = counts.value(type).toInt() + 1;
            const QString language = probeLanguage(stream);
            // Null and empty are told apart: a stream ffprobe gives no language must be null in
            // the tool's list, not an empty string.
            EXPECT_EQ(languages.at(i).isNull(), language.isNull()) << i;
            EXPECT_EQ(languages.at(i).toString(), language) << i;
        }
        EXPECT_EQ(info.value("streams").toObject(), counts);
        const QJsonObject selected = info.value("selected").toObject();
        const int video = selected.value("video").toInt();
        ASSERT_GE(video, 0);
        EXPECT_EQ(streams.at(video).toObject().value("codec_type").toString(), "video");
        const QString rate = streams.at(video).toObject().value("r_frame_rate").toString();
        const QJsonArray frameRate = info.value("frame_rate").toArray();
        // The numerator and denominator are rebuilt as "n/d" to match ffprobe's r_frame_rate; for
        // example [30000, 1001] gives "30000/1001".
        EXPECT_EQ(QString("%1/%2").arg(frameRate.at(0).toInt()).arg(frameRate.at(1).toInt()), rate);
        // The codec fields are numbers, and only their range is checked here, not a particular
        // codec.
        EXPECT_GT(info.value("video_codec").toInt(), 100);
        EXPECT_GE(info.value("audio_codec").toInt(), 1);
    }
}

TEST(DecodeCommand, CountsEveryFrameAndSample)
{
    for (const char *fixture : {"av_5s.mp4", "in_gop.mp4", "audio_only_3s.m4a", "in_raw_30fps.h264"}) {
        SCOPED_TRACE(fixture);
        const QString path = fixturePath(fixture);
        const ToolRun info = runTool({"info", path});
        const ToolRun run = runTool({"decode", path});
        ASSERT_EQ(run.exitCode, 0);
        const QJsonArray streams = probeStreams(path, true);
        const QJsonObject selected = info.object.value("selected").toObject();
        const int audio = selected.value("audio").toInt();
        EXPECT_EQ(run.object.value("video").toObject().value("frames").toInt(),
                  readFrames(streams, selected.value("video").toInt()));
        EXPECT_EQ(run.object.value("audio").toObject().value("frames").toInt(), readFrames(streams, audio));
        // Sums nb_samples over every audio frame ffprobe decodes; it stays 0 when no audio stream
        // is selected.
        qint64 samples = 0;
        if (audio >= 0) {
            for (const QJsonValue &frame : probeFrames(path, audio, "nb_samples"))
                samples += probeInteger(frame.toObject().value("nb_samples"));
        }
        // The count is read as a double and then cast, since JSON numbers are doubles and a sample
        // count can exceed int.
        EXPECT_EQ(static_cast<qint64>(run.object.value("audio").toObject().value("samples").toDouble()), samples);
        EXPECT_GT(run.object.value("seconds").toDouble(), 0.0);
    }
}

TEST(DecodeCommand, SeekStartsAtThePictureOnShowAtTheTarget)
{
    const QString path = fixturePath("in_gop.mp4"); // key frames every second
    const ToolRun run = runTool({"decode", path, "--seek", "2500000"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.object.value("seek").toBool());
    qint64 onShowUs = -1;
    // Keeps the latest picture time at or before the 2.5 s target, which is the picture on screen
    // at that moment.
    for (const QJsonValue &value : probeFrames(path, 0, "pts_time")) {
        const qint64 time = probeMicroseconds(value.toObject().value("pts_time"));
        if (time <= 2500000)
            onShowUs = std::max(onShowUs, time);
    }
    // Checks the fixture itself: a picture after the 2 s key frame makes sure a decode that simply
    // starts at the key frame would fail the next check.
    ASSERT_GT(onShowUs, 2000000) << "the target lies between key frames";
    const QJsonObject video = run.object.value("video").toObject();
    EXPECT_EQ(static_cast<qint64>(video.value("first_us").toDouble()), onShowUs);
    // Audio must start within 23 microseconds of the target instead of at the key frame.
    EXPECT_NEAR(run.object.value("audio").toObject().value("first_us").toDouble(), 2500000.0, 23.0)
        << "the sound starts at the target";
    const ToolRun whole = runTool({"decode", path});
    // A seek moves only the start: the last video time must equal that of a run without a seek.
    EXPECT_EQ(video.value("last_us"), whole.object.value("video").toObject().value("last_us"));
}

TEST(SubsCommand, ListsTheDvdSubtitlePictures)
{
    for (const char *fixture : {"dvdsub_9s.mkv", "dvdsub_9s.mpg"}) {
        SCOPED_TRACE(fixture);
        const QString path = fixturePath(fixture);
        const ToolRun run = runTool({"subs", path});
        ASSERT_EQ(run.exitCode, 0);
        const QJsonArray pictures = run.object.value("pictures").toArray();
        const QJsonArray packets = probePackets(path, 1, "pts_time");
        // Both containers hold three subtitle pictures, with their packets on stream 1.
        ASSERT_EQ(pictures.size(), 3);
        ASSERT_EQ(packets.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject picture = pictures.at(i).toObject();
            const dvdsub::FixtureSubtitle &expected = dvdsub::FixtureSubtitles[i];
            const qint64 start = static_cast<qint64>(picture.value("start_us").toDouble());
            // Each picture starts exactly at its packet's time and must end after it.
            EXPECT_EQ(start, probeMicroseconds(packets.at(i).toObject().value("pts_time"))) << i;
            EXPECT_GT(static_cast<qint64>(picture.value("end_us").toDouble()), start) << i;
            EXPECT_EQ(picture.value("width").toInt(), expected.visibleWidth) << i;
            EXPECT_EQ(picture.value("height").toInt(), expected.visibleHeight) << i;
        }
    }
    // A text subtitle stream has no bitmap pictures.
    const ToolRun text = runTool({"subs", fixturePath("in_text_subtitle.mkv")});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.object.value("pictures").toArray().isEmpty());
}

TEST(InputCommands, FilesThatCannotBeOpenedStillAnswerWithOneObject)
{
    // Appending ".missing" to a fixture name gives a path that does not exist.
    const QString missing = fixturePath("av_5s.mp4") + ".missing";
    for (const QString &path : {fixturePath("in_empty.mp4"), fixturePath("in_random.mkv"), fixturePath("in_text.mp4"),
                                fixturePath("in_no_streams.ffmeta"), missing}) {
        for (const char *command : {"info", "decode", "subs"}) {
            SCOPED_TRACE(path.toStdString() + " " + command);
            const ToolRun run = runTool({command, path});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_LT(run.object.value("open").toInt(0), 0);
            // The answer holds only the "open" field; the default of 0 in the check above makes a
            // missing field fail.
            EXPECT_EQ(run.object.size(), 1);
        }
    }
}

TEST(InputCommands, DamagedButReadableFilesDecodeToTheirEnd)
{
    for (const char *fixture : {"in_half_faststart.mp4", "in_truncated_mid_frame.mkv"}) {
        SCOPED_TRACE(fixture);
        const QString path = fixturePath(fixture);
        const ToolRun run = runTool({"decode", path});
        ASSERT_EQ(run.exitCode, 0);
        const QJsonArray streams = probeStreams(path, true);
        // Index 0 is taken as the video stream in both damaged fixtures, and every frame ffprobe
        // reads must be decoded.
        EXPECT_EQ(run.object.value("video").toObject().value("frames").toInt(), readFrames(streams, 0));
    }
}

TEST(InputCommands, WrongArgumentsPrintUsage)
{
    // Cases: info without a file, --seek without a value, a seek that is not a number, and subs
    // with an extra argument.
    for (const QStringList &arguments : {QStringList{"info"}, QStringList{"decode", "a", "--seek"},
                                         QStringList{"decode", "a", "--seek", "soon"}, QStringList{"subs", "a", "b"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const TestProcessResult result = runTestProcess(builtBinaryPath("tavrel-tool"), arguments);
        EXPECT_EQ(result.exitCode, 2);
        // The usage line must name the subcommand that was used.
        EXPECT_TRUE(result.standardError.startsWith("usage: tavrel-tool " + arguments.first().toUtf8()));
        EXPECT_TRUE(result.standardOutput.isEmpty());
    }
}
