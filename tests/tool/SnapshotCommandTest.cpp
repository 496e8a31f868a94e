/*
 * Runs the tool's snapshot command on fixture clips and checks both the picture it saves and the
 * JSON it prints. runSnapshot puts "snapshot" before the arguments, expects the process to finish
 * without crashing with a JSON object holding "result" on its output, and returns that object with
 * the exit code. Each test then reads "result" and "picture_us" and opens the saved file, holding
 * the picture against ffmpeg's own decode, either byte by byte through referencePicture or point
 * by point through the shared fixture helpers.
 */
#include "TestFixtures.h"
#include "TestImages.h"
#include "TestProcess.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct SnapshotRun {
    int exitCode = -1;
    QJsonObject object;
};

// Checks are EXPECTs, not ASSERTs, so a failed run is still returned and the caller's own checks
// report what went wrong as well.
SnapshotRun runSnapshot(const QStringList &arguments)
{
    const TestProcessResult result =
        runTestProcess(builtBinaryPath("tavrel-tool"), QStringList{"snapshot"} + arguments);
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(result.crashed) << result.standardError.toStdString();
    SnapshotRun run;
    run.exitCode = result.exitCode;
    // Output that is not a JSON object gives an empty object, so "result" then reads as the -99
    // default the tests pass to toInt, never as 0.
    run.object = QJsonDocument::fromJson(result.standardOutput).object();
    EXPECT_TRUE(run.object.contains("result")) << result.standardOutput.toStdString();
    return run;
}

// ffmpeg's own RGB decode of one picture of a clip.
QImage referencePicture(const QString &clip, int pictureNumber, QSize size)
{
    // select=eq(n\,N) keeps only picture N counting from 0, with the comma escaped for the filter
    // parser; the scaler flags ask for a careful conversion to packed RGB24, written without a
    // header to standard output.
    const TestProcessResult decode = runTestProcess(
        "ffmpeg", {"-v", "error", "-i", clip, "-vf", QString("select=eq(n\\,%1)").arg(pictureNumber), "-frames:v", "1",
                   "-sws_flags", "bicubic+accurate_rnd+full_chroma_int", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    // Anything but exactly one picture's bytes, width times height times 3 (1,229,760 for 854 x
    // 480), gives a null image, which callers assert against.
    if (decode.standardOutput.size() != size.width() * size.height() * 3)
        return QImage();
    QImage image(size, QImage::Format_RGB888);
    // Copied row by row because a QImage row is padded to a multiple of four bytes: 854 pixels
    // take 2,562 bytes of output but 2,564 in the image.
    for (int y = 0; y < size.height(); ++y)
        memcpy(image.scanLine(y), decode.standardOutput.constData() + y * size.width() * 3, size.width() * 3);
    return image;
}

} // namespace

// The saved size follows the display aspect: the PAL clip's 720 x 576 pictures with 16:15 pixels
// widen to 720 x 16 / 15 = 768, height kept. The format is checked by the file's first bytes,
// JPEG's FF D8 FF or PNG's 89 'PNG'.
TEST(SnapshotCommand, SavesTheShownPictureAtItsDisplayAspect)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char *clip;
        const char *output;
        QStringList at;
        QSize saved;
        const char *format;
    } cases[] = {
        {"av_5s.mp4", "square.jpeg", {}, {320, 240}, "jpeg"},                      // square pixels: as decoded
        {"snap_pal_sar1615.mp4", "pal.png", {"--at", "40000"}, {768, 576}, "png"}, // 720 x 16 / 15
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        const QString path = folder.filePath(c.output);
        const SnapshotRun run = runSnapshot(QStringList{fixturePath(c.clip), path} + c.at);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.object.value("result").toInt(-99), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(4);
        if (QByteArray(c.format) == "jpeg")
            EXPECT_TRUE(head.startsWith("\xFF\xD8\xFF")) << head.toHex().toStdString();
        else
            EXPECT_EQ(head, QByteArray("\x89PNG"));
        const QImage saved(path);
        EXPECT_EQ(saved.size(), c.saved);
    }
}

// Rows of 854 RGB pixels are not a multiple of four bytes long; a converter
// that ignored the image's own row length would shear the picture.
TEST(SnapshotCommand, PictureAtATimeMatchesFfmpegsDecodeRowForRow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString clip = fixturePath("snap_854.mp4");
    const QString path = folder.filePath("picture.png");
    const SnapshotRun run = runSnapshot({clip, path, "--at", "80000"}); // the third picture at 25 per second
    ASSERT_EQ(run.object.value("result").toInt(-99), 0);
    // picture_us is the time of the picture actually saved; here it must be exactly the time asked
    // for.
    EXPECT_EQ(run.object.value("picture_us").toInteger(-1), 80000);
    const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB888);
    const QImage reference = referencePicture(clip, 2, QSize(854, 480));
    ASSERT_FALSE(reference.isNull());
    ASSERT_EQ(saved.size(), reference.size());
    // A wrong row length shifts each row further than the one before, so rows down to the last
    // one, 479, are compared.
    for (int y : {120, 240, 360, 479}) {
        SCOPED_TRACE(y);
        const uchar *ours = saved.constScanLine(y);
        const uchar *theirs = reference.constScanLine(y);
        long total = 0;
        for (int i = 0; i < 854 * 3; ++i)
            total += std::abs(int(ours[i]) - int(theirs[i]));
        // The same conversion gives the same bytes up to rounding.
        EXPECT_LT(double(total) / (854 * 3), 2.0);
    }
}

// Clips tagged with a display rotation are saved upright, as ffmpeg shows
// them.
TEST(SnapshotCommand, SavesRotatedClipsUpright)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char *clip : {"rotate_grid_90.mp4", "rotate_grid_180.mp4", "rotate_grid_270.mp4"}) {
        SCOPED_TRACE(clip);
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(clip));
        ASSERT_EQ(runSnapshot({fixturePath(clip), path}).object.value("result").toInt(-99), 0);
        // Both pictures are in ARGB32 so pixel() gives comparable QRgb values.
        const QImage saved = QImage(path).convertToFormat(QImage::Format_ARGB32);
        const QImage reference = ffmpegPicture(fixturePath(clip));
        // Equal sizes already show that a quarter turn swapped width and height.
        ASSERT_EQ(saved.size(), reference.size());
        // One point in each quadrant, at a quarter and three quarters of each side: a picture
        // turned the wrong way puts other content at some of these points.
        for (double fy : {0.25, 0.75}) {
            for (double fx : {0.25, 0.75}) {
                const QPoint at(static_cast<int>(fx * saved.width()), static_cast<int>(fy * saved.height()));
                EXPECT_TRUE(coloursNear(saved.pixel(at), reference.pixel(at), OracleTolerance))
                    << fx << "," << fy << ": " << colourText(saved.pixel(at)).toStdString() << " expected "
                    << colourText(reference.pixel(at)).toStdString();
            }
        }
    }
}

// Bars of known colours come out as they went in, whatever the matrix,
// range and depth they were stored with.
TEST(SnapshotCommand, SavesTheColoursThatWereEncoded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char *clip : {"colour_bt601_sd.mkv", "colour_hd_untagged.mkv", "colour_jpeg_full.mkv",
                             "colour_10bit_bt709.mkv", "colour_422_bt709.mkv", "colour_gbrp.mkv"}) {
        SCOPED_TRACE(clip);
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(clip));
        ASSERT_EQ(runSnapshot({fixturePath(clip), path}).object.value("result").toInt(-99), 0);
        const QImage saved = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(saved.isNull());
        // Each bar is sampled at its centre on the middle row: in a 320-wide picture, bar 2 is at
        // 2.5 / 6 x 320 = 133.
        for (int bar = 0; bar < 6; ++bar) {
            const QRgb colour = saved.pixel(static_cast<int>((bar + 0.5) / 6.0 * saved.width()), saved.height() / 2);
            EXPECT_TRUE(coloursNear(colour, EncodedBars[bar], OracleTolerance))
                << "bar " << bar << ": " << colourText(colour).toStdString();
        }
    }
}

// Interlaced pictures are saved deinterlaced: their rows fit together as
// in the same clip made progressive.
TEST(SnapshotCommand, SavesInterlacedPicturesWithoutCombing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // energy[0] is the progressive clip's and energy[1] the interlaced clip's, each as the tool
    // saved it at the same time.
    double energy[2] = {0.0, 0.0};
    const char *clips[2] = {"progressive_25.mp4", "interlaced_tff.mp4"};
    for (int i = 0; i < 2; ++i) {
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(i));
        ASSERT_EQ(runSnapshot({fixturePath(clips[i]), path, "--at", "80000"}).object.value("result").toInt(-99), 0);
        const QImage saved(path);
        energy[i] = combingEnergy(saved, saved.rect());
    }
    // As decoded, the interlaced picture combs.
    const QImage woven = ffmpegPicture(fixturePath("interlaced_tff.mp4"), "select=eq(n\\,2)");
    // The fixture must comb as decoded, by more than twice the progressive energy, or the check
    // below proves nothing.
    EXPECT_GT(combingEnergy(woven, woven.rect()), 2.0 * energy[0]);
    // The deinterlaced picture may comb at most 20% more than the progressive one.
    EXPECT_LT(energy[1], 1.2 * energy[0]) << "progressive " << energy[0];
}

// Result 1 is expected for an output that cannot be written (a suffix naming no format, or a
// folder path through an ordinary file), and -1 for input that gives no picture. The exit code is
// 1 in every case and no file is left behind.
TEST(SnapshotCommand, ReportsFailuresByTheRoutinesCode)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An ordinary file, so "file/picture.png" asks for a folder where a file already stands.
    QFile notAFolder(folder.filePath("file"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    struct Case {
        const char *name;
        QString clip;
        QString output;
        int result;
    } cases[] = {
        {"unknown suffix", fixturePath("av_5s.mp4"), folder.filePath("picture.unknownsuffix"), 1},
        {"folder that cannot exist", fixturePath("av_5s.mp4"), folder.filePath("file/picture.png"), 1},
        {"no picture in the file", fixturePath("audio_only_3s.m4a"), folder.filePath("none.png"), -1},
        {"not a media file", fixturePath("in_text.mp4"), folder.filePath("text.png"), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SnapshotRun run = runSnapshot({c.clip, c.output});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.object.value("result").toInt(-99), c.result);
        EXPECT_FALSE(QFile::exists(c.output));
    }
}

// A time after the last picture, before the file's end (its sound runs on)
// or past it, saves the last picture.
TEST(SnapshotCommand, ATimeAfterTheLastPictureSavesTheLastPicture)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString clip = fixturePath("av_5s.mp4");
    // ffprobe lists the video stream's picture times in file order, then the format's duration,
    // all in seconds.
    const TestProcessResult probe =
        runTestProcess("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                   "frame=pts_time:format=duration", "-of", "csv=p=0", clip});
    // One time per picture, then the file's length (lines may end in a
    // comma; blank ones stand for sections without these entries).
    std::vector<qint64> times;
    for (const QByteArray &line : probe.standardOutput.split('\n')) {
        // A line like "0.040000," becomes 0.040000, then 40000 µs.
        const QByteArray value = line.trimmed().replace(',', "");
        if (!value.isEmpty())
            times.push_back(qRound64(value.toDouble() * 1e6));
    }
    ASSERT_GE(times.size(), 3u);
    const qint64 length = times.back();
    times.pop_back();
    const qint64 lastPicture = times.back();
    ASSERT_LT(lastPicture, length);
    // After the pop, times.size() - 1 is the last picture's number counting from 0.
    const QImage reference = referencePicture(clip, static_cast<int>(times.size()) - 1, QSize(320, 240));
    ASSERT_FALSE(reference.isNull());
    // Halfway from the last picture to the end, the end itself, and 3 s past it.
    for (const qint64 at : {(lastPicture + length) / 2, length, length + 3000000}) {
        SCOPED_TRACE(at);
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(at));
        const SnapshotRun run = runSnapshot({clip, path, "--at", QString::number(at)});
        ASSERT_EQ(run.object.value("result").toInt(-99), 0);
        EXPECT_EQ(run.object.value("picture_us").toInteger(-1), lastPicture);
        const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(saved.size(), reference.size());
        long total = 0;
        for (int y = 0; y < saved.height(); ++y) {
            for (int i = 0; i < saved.width() * 3; ++i)
                total += std::abs(int(saved.constScanLine(y)[i]) - int(reference.constScanLine(y)[i]));
        }
        // The same conversion gives the same bytes up to rounding.
        EXPECT_LT(double(total) / (saved.width() * saved.height() * 3), 2.0);
    }
}
