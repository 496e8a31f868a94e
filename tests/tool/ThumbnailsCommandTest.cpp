/*
 * Checks the thumbnails command: it saves count pictures at evenly spaced times into a folder it
 * creates, each one the key frame shown at that time and named by the time. probeClip reads a
 * clip's start, duration and key frame times from ffprobe. shownKeyFrame picks the key frame a
 * time should show and its position, which ffmpegKeyFrame uses to decode ffmpeg's own picture of
 * it for meanDifference. Further tests cover files that give no pictures and arguments that are a
 * usage error.
 */
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "TestProcess.h"
#include "ToolJsonRun.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// All times are in µs on the file's own time line; keyUs is ascending.
struct ProbedClip {
    qint64 startUs = 0;
    qint64 durationUs = 0;
    std::vector<qint64> keyUs;
};

ProbedClip probeClip(const QString &path)
{
    ProbedClip clip;
    const QJsonObject format = probeMedia(path, {"-show_format"}).value("format").toObject();
    clip.startUs = probeMicroseconds(format.value("start_time"));
    clip.durationUs = probeMicroseconds(format.value("duration"));
    const int video = probeMedia(path, {"-show_streams", "-select_streams", "v:0"})
                          .value("streams")
                          .toArray()
                          .first()
                          .toObject()
                          .value("index")
                          .toInt();
    for (const QJsonValue &value : probePackets(path, video, "pts_time,flags")) {
        if (value.toObject().value("flags").toString().startsWith('K'))
            clip.keyUs.push_back(probeMicroseconds(value.toObject().value("pts_time")));
    }
    // Packets come in file order, which need not be time order.
    std::sort(clip.keyUs.begin(), clip.keyUs.end());
    return clip;
}

// The key frame shown at a time from the file's start, on the file's own
// time line; and its position among the key frames.
qint64 shownKeyFrame(const ProbedClip &clip, qint64 timeUs, int *position)
{
    *position = 0;
    // Keeps the last key frame at or before the time, measured from the start. With start 1.4 s,
    // keys at 1.4, 3.4 and 5.4 s and a time of 2.5 s: 3.4 - 1.4 = 2.0 fits and 5.4 - 1.4 = 4.0
    // does not, so the result is position 1 and 3.4 s. keyUs must not be empty.
    for (size_t i = 0; i < clip.keyUs.size(); ++i) {
        if (clip.keyUs[i] - clip.startUs <= timeUs)
            *position = static_cast<int>(i);
    }
    return clip.keyUs[static_cast<size_t>(*position)];
}

// ffmpeg's picture of one key frame, scaled to size, as RGB.
QImage ffmpegKeyFrame(const QString &path, int position, QSize size)
{
    // -skip_frame nokey before -i makes the decoder give key frames only, and passthrough keeps
    // ffmpeg from dropping or repeating pictures, so picture number position on the output is that
    // key frame.
    const TestProcessResult decode = runTestProcess(
        "ffmpeg", {"-nostdin", "-v", "error", "-skip_frame", "nokey", "-i", path, "-map", "0:v:0", "-fps_mode",
                   "passthrough", "-vf", QString("scale=%1:%2").arg(size.width()).arg(size.height()), "-f", "rawvideo",
                   "-pix_fmt", "rgb24", "-"});
    const int bytes = size.width() * size.height() * 3;
    // For example, 96 x 72 takes 20,736 bytes a picture; position 2 needs at least 62,208 bytes
    // and starts at 41,472.
    if (decode.standardOutput.size() < (position + 1) * bytes)
        return QImage();
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        memcpy(image.scanLine(y), decode.standardOutput.constData() + position * bytes + y * size.width() * 3,
               static_cast<size_t>(size.width()) * 3);
    return image;
}

// Mean absolute byte difference between two RGB888 pictures the size of a, read through row
// pointers so each row's padding is skipped.
double meanDifference(const QImage &a, const QImage &b)
{
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *rowA = a.constScanLine(y);
        const uchar *rowB = b.constScanLine(y);
        for (int x = 0; x < a.width() * 3; ++x)
            total += std::abs(rowA[x] - rowB[x]);
    }
    return total / (a.width() * a.height() * 3.0);
}

} // namespace

// Clips with square pixels and with a display matrix; the second starts
// 1.4 s into its own time line.
struct ThumbnailsCase {
    const char *name;
    const char *clip;
    int count;
    // Width passed to --width; 0 passes none and expects 160.
    int width;
    // Size of the picture as shown, turned if the clip is turned; only its aspect is used.
    QSize upright;
};

class ThumbnailsCommand : public testing::TestWithParam<ThumbnailsCase> {};

TEST_P(ThumbnailsCommand, WritesTheKeyFramePictureAtEvenlySpacedTimesNamedByTime)
{
    const ThumbnailsCase &c = GetParam();
    const QString clip = fixturePath(c.clip);
    const ProbedClip probed = probeClip(clip);
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A folder that does not exist yet is made.
    const QString folder = scratch.filePath("pictures/of/clip");
    QStringList arguments{"thumbnails", clip, "--count", QString::number(c.count), "--out", folder};
    if (c.width > 0)
        arguments << "--width" << QString::number(c.width);
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(run.object.value("open").toInt(-99), 0);
    const QJsonArray thumbnails = run.object.value("thumbnails").toArray();
    ASSERT_EQ(thumbnails.size(), c.count);
    // Height comes from the upright aspect: 96 x 240 / 320 = 72, while the turned clip at 160 wide
    // gives 160 x 320 / 240 = 213.3, rounded to 213.
    const int width = c.width > 0 ? c.width : 160;
    const QSize size(width, static_cast<int>(std::lround(width * double(c.upright.height()) / c.upright.width())));
    for (int i = 0; i < c.count; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject entry = thumbnails.at(i).toObject();
        // The middle of each of count equal parts.
        const qint64 time = probed.durationUs * (2 * i + 1) / (2 * c.count);
        EXPECT_EQ(entry.value("time_us").toInteger(), time);
        int position = 0;
        EXPECT_EQ(entry.value("picture_us").toInteger(), shownKeyFrame(probed, time, &position) - probed.startUs);
        const QString file = entry.value("file").toString();
        // The time in µs is padded to 12 digits: 1000000 µs names 000001000000.png.
        EXPECT_EQ(QFileInfo(file).fileName(), QString("%1.png").arg(time, 12, 10, QChar('0')));
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(folder).absoluteFilePath());
        const QImage saved = QImage(file).convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(saved.size(), size);
        const QImage reference = ffmpegKeyFrame(clip, position, size);
        ASSERT_FALSE(reference.isNull());
        // ffmpeg turns a picture before scaling it, the thumbnailer after: a
        // turned picture differs a little. A wrong picture differs by more
        // than 10.
        EXPECT_LT(meanDifference(saved, reference), 3.0);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), c.count);
}

INSTANTIATE_TEST_SUITE_P(Clips, ThumbnailsCommand,
                         testing::Values(ThumbnailsCase{"late_start", "thumbs_gop.ts", 5, 96, {320, 240}},
                                         ThumbnailsCase{"turned", "thumbs_rotated.mp4", 3, 0, {240, 320}}),
                         [](const testing::TestParamInfo<ThumbnailsCase> &info) {
                             return std::string(info.param.name);
                         });

// A file that does not open prints only its open code, below 0; audio alone opens with 0 but gives
// an empty list. Both exit 1 and leave no files.
TEST(ThumbnailsCommand, FilesThatGiveNoPicturesFail)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A file that does not open: its code only.
    const ToolRun bad =
        runTool({"thumbnails", fixturePath("ui_not_media.txt"), "--count", "3", "--out", scratch.path()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.object.keys(), QStringList{"open"});
    EXPECT_LT(bad.object.value("open").toInt(), 0);
    // Audio alone opens, with nothing to show.
    const ToolRun audio =
        runTool({"thumbnails", fixturePath("audio_only_3s.m4a"), "--count", "3", "--out", scratch.path()});
    EXPECT_EQ(audio.exitCode, 1);
    EXPECT_EQ(audio.object.value("open").toInt(-99), 0);
    EXPECT_EQ(audio.object.value("thumbnails").toArray().size(), 0);
    EXPECT_TRUE(QDir(scratch.path()).entryList(QDir::Files).isEmpty());
}

// Each list leaves out or spoils something: the file, --out or --count, a count of 0 or not a
// number, a width of 4, or an added --height. Each must exit 2 with nothing on standard output and
// the usage line on standard error.
TEST(ThumbnailsCommand, WrongArgumentsAreAUsageError)
{
    const QString clip = fixturePath("thumbs_gop.mp4");
    const QStringList wrong[] = {
        {"thumbnails"},
        {"thumbnails", clip, "--count", "3"},
        {"thumbnails", clip, "--out", "/tmp"},
        {"thumbnails", clip, "--count", "0", "--out", "/tmp"},
        {"thumbnails", clip, "--count", "x", "--out", "/tmp"},
        {"thumbnails", clip, "--count", "3", "--width", "4", "--out", "/tmp"},
        {"thumbnails", clip, "--count", "3", "--out", "/tmp", "--height", "90"},
        {"thumbnails", "--count", "3", "--out", "/tmp"},
    };
    for (const QStringList &arguments : wrong) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const TestProcessResult result = runTestProcess(builtBinaryPath("tavrel-tool"), arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.standardOutput.isEmpty());
        EXPECT_TRUE(result.standardError.contains("usage: tavrel-tool thumbnails FILE --count N"));
    }
}
