/*
 * Checks what ZTTranscodingTask writes into output files by converting fixture media and reading
 * both the source and the result back with ffprobe and ffmpeg run as child processes. The helpers
 * measure a file in one fixed way each: the first bright picture, where the first silence ends,
 * the earliest stream start, the first real video stream and its rotation side data. Each test
 * then compares the output's measurement with the source's, rather than with fixed numbers. Every
 * output goes into a QTemporaryDir, and the cancel and failure tests also require that folder to
 * be empty afterwards.
 */
#include "FolderFiles.h"
#include "MediaProbe.h"
#include "PresetBuilder.h"
#include "TestFixtures.h"
#include "TestProcess.h"
#include "TranscodingTestSupport.h"
#include "ZTDemuxerSource.h"
#include "ZTRef.h"
#include "ZTTranscodingDestination.h"
#include "ZTTranscodingTask.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

namespace {
// One AAC frame at 44.1 kHz.
constexpr qint64 AacFrame = 1024 * 1000000LL / 44100;

// Runs ffprobe with JSON output and the given arguments. A nonzero exit records a test failure
// carrying ffprobe's error text, but the parsed object is still returned; it is empty when the
// output was not a JSON object.
QJsonObject probeJson(const QStringList &arguments)
{
    const TestProcessResult result = runTestProcess("ffprobe", QStringList{"-v", "error", "-of", "json"} + arguments);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    return QJsonDocument::fromJson(result.standardOutput).object();
}

// When the first white picture shows, in microseconds of the file's own
// time line (ffmpeg's reading).
qint64 flashTime(const QString &path)
{
    // The lavfi movie source reads the file and signalstats tags each decoded frame with its mean
    // luma (YAVG). Only pts_time and that tag are requested, which keeps the JSON small.
    const QJsonArray frames = probeJson({"-f", "lavfi", "-i", "movie=" + path + ",signalstats", "-show_entries",
                                         "frame=pts_time:frame_tags=lavfi.signalstats.YAVG"})
                                  .value("frames")
                                  .toArray();
    for (const QJsonValue &frame : frames) {
        const QString brightness = frame.toObject().value("tags").toObject().value("lavfi.signalstats.YAVG").toString();
        // A mean luma above 100 counts as the white picture. The loop returns the first such frame
        // in decode order, and -1 means no frame was that bright.
        if (brightness.toDouble() > 100.0)
            return probeMicroseconds(frame.toObject().value("pts_time"));
    }
    return -1;
}

// When the first sound begins, in microseconds of the file's own time line.
qint64 beepTime(const QString &path)
{
    // -copyts keeps the input timestamps, so silencedetect reports times on the file's own time
    // line. Without it, times would count from zero. Video is dropped and the decoded audio goes
    // to the null muxer. silencedetect logs to standard error at info level, which is why -v info
    // is used.
    const TestProcessResult result =
        runTestProcess("ffmpeg", {"-nostdin", "-v", "info", "-copyts", "-i", path, "-vn", "-af",
                                  "silencedetect=n=-30dB:d=0.05", "-f", "null", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    // Only the first silence_end is read, which is the end of the leading silence, that is, where
    // sound begins. If no silence end is logged, the result is -1.
    const QRegularExpressionMatch match =
        QRegularExpression("silence_end: ([0-9.]+)").match(QString::fromUtf8(result.standardError));
    return match.hasMatch() ? probeMicroseconds(match.captured(1)) : -1;
}

// The earliest start of the file's streams (ffprobe's start_time).
qint64 earliestStart(const QString &path)
{
    // Only non-negative start times take part. A file with none of them gives -1.
    qint64 earliest = -1;
    for (const QJsonValue &stream : probeStreams(path)) {
        const qint64 start = probeMicroseconds(stream.toObject().value("start_time"));
        if (start >= 0 && (earliest < 0 || start < earliest))
            earliest = start;
    }
    return earliest;
}

// Skips streams marked attached_pic, so a cover image is never taken for the video. Returns an
// empty object when no stream matches.
QJsonObject streamOfType(const QString &path, const char *type)
{
    for (const QJsonValue &stream : probeStreams(path)) {
        const QJsonObject object = stream.toObject();
        const bool cover = object.value("disposition").toObject().value("attached_pic").toInt() == 1;
        if (object.value("codec_type") == type && !cover)
            return object;
    }
    return {};
}

// Each source is measured once, then converted into every output. Two things must hold. The gap
// between sound and picture must survive: for the late-audio fixture, beep minus flash stays about
// 500000 µs. And the output's time line must start at the source's earliest stream.
TEST(TranscodingOutput, StreamsThatStartApartKeepTheirOffset)
{
    struct Case {
        const char *fixture;
        const char *label;
    } sources[] = {
        {"conv_audio_late.mkv", "sound 0.5 s after the picture"},
        {"conv_audio_early.mkv", "sound 0.3 s before the picture"},
        {"conv_audio_late.ts", "a transport stream"},
    };
    // Each preset is paired with the extension its output path gets.
    struct Output {
        PresetBuilder preset;
        const char *extension;
    } outputs[] = {{{0, 101, 1}, "mp4"}, {{4, 101, 1}, "mkv"}};
    QTemporaryDir folder;
    for (const Case &source : sources) {
        const QString input = fixturePath(source.fixture);
        const qint64 sourceFlash = flashTime(input);
        const qint64 sourceBeep = beepTime(input);
        // The earliest start over all source streams is taken as the point the output's time line
        // is expected to begin from. The second check subtracts it from the source's beep.
        const qint64 origin = earliestStart(input);
        ASSERT_GT(sourceFlash, 0) << source.fixture;
        ASSERT_GT(sourceBeep, 0) << source.fixture;
        for (const Output &output : outputs) {
            SCOPED_TRACE(std::string(source.label) + " into " + output.extension);
            const QString path = folder.filePath(QString("%1.%2").arg(source.fixture, output.extension));
            ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(output.preset.build());
            const ConversionResult result = convertFixture(source.fixture, preset.get(), path);
            ASSERT_EQ(result.code, 0) << result.failure;
            // The output is measured exactly as the source was. AacFrame works out to 1024000000 /
            // 44100 = 23219 µs after integer division. The offset check allows one such frame, and
            // the absolute check allows two.
            const qint64 flash = flashTime(path);
            const qint64 beep = beepTime(path);
            // The sound keeps its place against the picture...
            EXPECT_NEAR(beep - flash, sourceBeep - sourceFlash, AacFrame);
            // ...and the output begins where the earlier stream began.
            EXPECT_NEAR(beep, sourceBeep - origin, 2 * AacFrame);
        }
    }
}

TEST(TranscodingOutput, CancelStopsFillingALongAudioGapAndLeavesNoFile)
{
    // The sound jumps three hours ahead: filling that gap is most of the work.
    QTemporaryDir folder;
    ZTRef<ZTDemuxerSource> source = ZTRef<ZTDemuxerSource>::adopt(openFixtureSource("conv_far_audio_gap.mkv"));
    // Confirms the fixture spans more than 10,800,000,000 µs, three hours. Converting the gap to
    // the end would then push progress far past the 0.01 checked below.
    ASSERT_GT(source->duration(), 3LL * 3600 * 1000000);
    ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(PresetBuilder{4, 101, 1}.build());
    // The delegate gets the threshold 0.002 and, below, a pointer to the task. The test then
    // expects a cancel completion.
    ZTRef<StoppingDelegate> delegate = ZTRef<StoppingDelegate>::adopt(new StoppingDelegate(0.002f));
    // The destination is created with new and passed straight to the task's constructor. The test
    // keeps no ZTRef of its own for it.
    auto *destination =
        new ZTTranscodingDestination(folder.filePath("gap.mkv").toUtf8().constData(), preset.get(), source.get());
    ZTRef<ZTTranscodingTask> task = ZTRef<ZTTranscodingTask>::adopt(new ZTTranscodingTask(source.get(), destination));
    // The task pointer is set before setDelegate and startTranscoding, so it is already there for
    // the delegate's first callback.
    delegate->task = task.get();
    task->setDelegate(delegate.get());
    ASSERT_EQ(task->startTranscoding(), 0);
    EXPECT_EQ(delegate->waitForCompletion(), ZTTranscodingComplete_cancel);
    // join waits for the task's thread to end after completion was reported. The progress and
    // folder checks below therefore see the final state.
    task->join();
    // Stopped inside the gap, not after filling it.
    const std::vector<float> progress = delegate->progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_LT(progress.back(), 0.01f);
    // An empty folder means the partly written gap.mkv was removed on cancel.
    EXPECT_TRUE(folderFiles(folder.path()).isEmpty());
}

// Limits the size of every file this process writes, with the limit's
// signal ignored: writes beyond it fail as on a full disk.
class FileSizeLimit {
public:
    // Saves the current RLIMIT_FSIZE and SIGXFSZ handler first, so the destructor can put both
    // back. Only the soft limit is lowered and the hard limit is kept. With SIGXFSZ ignored, a
    // write past the limit fails with EFBIG ("File too large") instead of killing the test
    // process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Lifts the limit before restoring the handler. No write can then raise SIGXFSZ while the old
    // handler is back.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    // Whatever signal returned, SIG_DFL included, so the destructor restores it unchanged.
    sighandler_t m_handler;
};

// Where the MP4 index begins in a file written with it at the end.
qint64 indexOffset(const QString &path)
{
    // Reads the whole file and finds the last "moov" box type. The box starts 4 bytes earlier,
    // where its size field is. For example, "moov" at byte 70000 gives 69996. Not found, or found
    // before byte 4, gives -1.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray content = file.readAll();
    const qsizetype at = content.lastIndexOf("moov");
    return at < 4 ? -1 : at - 4;
}

TEST(TranscodingOutput, AWriteFailureFailsTheConversionWithItsReasonAndLeavesNoFile)
{
    QTemporaryDir folder;
    ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(PresetBuilder{0, 101, 1}.build());
    // Without a limit, to learn where the index at the end goes.
    const QString whole = folder.filePath("whole.mp4");
    ASSERT_EQ(convertFixture("conv_30fps.mp4", preset.get(), whole).code, 0);
    const qint64 index = indexOffset(whole);
    // The index must start past 65536 bytes. Only then does the first case's limit fall among the
    // pictures, before the index is reached.
    ASSERT_GT(index, 65536);
    QFile::remove(whole);

    // The second limit lets through exactly the moov box's 8-byte size and type, so the write
    // fails on the index body. This relies on the limited run laying out the file as the unlimited
    // run did.
    struct Case {
        const char *label;
        qint64 limit;
    } cases[] = {
        {"while writing the pictures", 65536},
        {"while writing the index at the end", index + 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ConversionResult result;
        {
            FileSizeLimit limit(static_cast<rlim_t>(c.limit));
            result = convertFixture("conv_30fps.mp4", preset.get(), folder.filePath("limited.mp4"));
        }
        // start 0 shows the failure came while writing, not when the conversion began.
        ASSERT_EQ(result.start, 0);
        EXPECT_EQ(result.code, ZTTranscodingComplete_failure);
        EXPECT_NE(result.failure.find("File too large"), std::string::npos) << result.failure;
        EXPECT_TRUE(result.finalPath.empty());
        // A failed conversion must never have reported a progress of 1.0.
        EXPECT_EQ(std::count(result.progress.begin(), result.progress.end(), 1.0f), 0);
        // Even on failure, completion must still be the last delegate event.
        EXPECT_EQ(result.events.back(), "complete");
        EXPECT_TRUE(folderFiles(folder.path()).isEmpty());
    }
}

// The first picture, turned upright as ffmpeg shows it, or as the output
// stores it, scaled to width x height in grey.
QByteArray greyPicture(const QString &path, int width, int height)
{
    // ffmpeg rotates by the display matrix by default when decoding, so source and output are
    // compared as shown. The raw gray output is one byte per pixel; 64x36 gives 2304 bytes.
    const TestProcessResult result =
        runTestProcess("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-frames:v", "1", "-vf",
                                  QString("scale=%1:%2,format=gray").arg(width).arg(height), "-f", "rawvideo", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    return result.standardOutput;
}

// Returns 255 on a size mismatch or empty input, the largest possible mean. Such a comparison then
// always fails the test's bound of 6.0.
double meanDifference(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 255.0;
    qint64 sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<int>(static_cast<unsigned char>(a[i])) - static_cast<unsigned char>(b[i]));
    return static_cast<double>(sum) / static_cast<double>(a.size());
}

// Returns the first side data entry's rotation as text, or an empty string when there is none. The
// test reads the empty string as "no display matrix".
QString rotationOf(const QJsonObject &stream)
{
    for (const QJsonValue &data : stream.value("side_data_list").toArray()) {
        if (data.toObject().contains("rotation"))
            return QString::number(data.toObject().value("rotation").toInt());
    }
    return QString();
}

// Outputs that keep the matrix must store the coded 640x360 picture with the source's rotation.
// The others must carry no rotation and hold the picture already turned upright, with width and
// height swapped on quarter turns.
TEST(TranscodingOutput, TurnedPicturesKeepTheirDisplayMatrixOrAreTurnedUpright)
{
    struct Output {
        PresetBuilder preset;
        const char *extension;
        bool keepsMatrix;
    } outputs[] = {
        {{0, 101, 1}, "mp4", true},
        {{2, 101, 1}, "mov", true},
        {{108, 101, 1}, "m4v", true},
        // FFmpeg's Matroska writer stores no display matrix.
        {{4, 101, 1}, "mkv", false},
        {{5, 105, 2}, "avi", false},
    };
    QTemporaryDir folder;
    for (const char *fixture : {"conv_rotated_90.mp4", "conv_rotated_180.mp4", "conv_rotated_270.mp4"}) {
        const QString source = fixturePath(fixture);
        const QJsonObject sourceVideo = streamOfType(source, "video");
        const QString sourceRotation = rotationOf(sourceVideo);
        ASSERT_FALSE(sourceRotation.isEmpty()) << fixture;
        // Only a rotation of 90 or -90 swaps the shown sides. For 180 the shown size stays
        // 640x360.
        const bool quarter = sourceRotation == "90" || sourceRotation == "-90";
        const int shownWidth = quarter ? 360 : 640;
        const int shownHeight = quarter ? 640 : 360;
        for (const Output &output : outputs) {
            SCOPED_TRACE(std::string(fixture) + " into " + output.extension);
            const QString path = folder.filePath(QString("%1.%2").arg(fixture, output.extension));
            ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(output.preset.build());
            const ConversionResult result = convertFixture(fixture, preset.get(), path);
            ASSERT_EQ(result.code, 0) << result.failure;
            const QJsonObject video = streamOfType(path, "video");
            if (output.keepsMatrix) {
                EXPECT_EQ(rotationOf(video), sourceRotation);
                EXPECT_EQ(video.value("width").toInt(), 640);
                EXPECT_EQ(video.value("height").toInt(), 360);
            } else {
                EXPECT_EQ(rotationOf(video), QString());
                EXPECT_EQ(video.value("width").toInt(), shownWidth);
                EXPECT_EQ(video.value("height").toInt(), shownHeight);
            }
            // Either way a player shows what ffmpeg shows for the source.
            EXPECT_LT(meanDifference(greyPicture(path, shownWidth / 10, shownHeight / 10),
                                     greyPicture(source, shownWidth / 10, shownHeight / 10)),
                      6.0);
        }
    }
}

TEST(TranscodingOutput, TagsChaptersAndTheCoverPictureAreKeptWhereTheContainerHoldsThem)
{
    struct Case {
        PresetBuilder preset;
        const char *extension;
        bool video;
        bool cover;
        bool chapters;
    } cases[] = {
        {{0, 101, 1}, "mp4", true, true, true},    {{108, 101, 1}, "m4v", true, true, true},
        {{109, 0, 1}, "m4a", false, true, true},   {{1, 0, 2}, "mp3", false, true, true},
        {{4, 101, 1}, "mkv", true, true, true},    {{2, 101, 1}, "mov", true, false, true},
        {{3, 103, 15}, "webm", true, false, true}, {{5, 105, 2}, "avi", true, false, false},
    };
    const QString source = fixturePath("conv_tagged.mp4");
    // The source must carry a title and two chapters. Otherwise the per-container checks below
    // would prove nothing.
    const QJsonObject sourceMedia = probeMedia(source, {"-show_format", "-show_chapters"});
    const QJsonObject sourceTags = sourceMedia.value("format").toObject().value("tags").toObject();
    ASSERT_EQ(sourceTags.value("title").toString(), "Holiday 2026");
    const int sourceChapters = static_cast<int>(sourceMedia.value("chapters").toArray().size());
    ASSERT_EQ(sourceChapters, 2);
    QTemporaryDir folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        const QString path = folder.filePath(QString("tagged.%1").arg(c.extension));
        ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(c.preset.build());
        const ConversionResult result = convertFixture("conv_tagged.mp4", preset.get(), path);
        ASSERT_EQ(result.code, 0) << result.failure;
        const QJsonObject media = probeMedia(path, {"-show_format", "-show_streams", "-show_chapters"});
        QJsonObject tags;
        const QJsonObject written = media.value("format").toObject().value("tags").toObject();
        // Tag keys are lowercased before lookup, so a container that reports a key in another
        // case, such as TITLE, still matches.
        for (auto tag = written.begin(); tag != written.end(); ++tag)
            tags.insert(tag.key().toLower(), tag.value());
        EXPECT_EQ(tags.value("title").toString(), sourceTags.value("title").toString());
        EXPECT_EQ(tags.value("artist").toString(), sourceTags.value("artist").toString());
        // Containers flagged without chapters must write none, not a partial set.
        EXPECT_EQ(media.value("chapters").toArray().size(), c.chapters ? sourceChapters : 0);
        int pictures = 0;
        int covers = 0;
        for (const QJsonValue &value : media.value("streams").toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream.value("codec_type") != "video")
                continue;
            // Video streams without attached_pic count as the picture track. Each flagged one
            // counts as a cover and must be an MJPEG of 96x64.
            if (stream.value("disposition").toObject().value("attached_pic").toInt() == 0) {
                ++pictures;
                continue;
            }
            ++covers;
            // Re-encoded from the source's PNG as the JPEG covers are, its shape kept.
            EXPECT_EQ(stream.value("codec_name").toString(), "mjpeg");
            EXPECT_EQ(stream.value("width").toInt(), 96);
            EXPECT_EQ(stream.value("height").toInt(), 64);
        }
        EXPECT_EQ(pictures, c.video ? 1 : 0);
        EXPECT_EQ(covers, c.cover ? 1 : 0);
    }
}

TEST(TranscodingOutput, EditedTagsReplaceTheSourcesAndAnEmptyOneRemovesIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("edited.mp4");
    ZTRef<ZTFormatDescription> preset = ZTRef<ZTFormatDescription>::adopt(PresetBuilder{0, 101, 1}.build());
    const ConversionResult result =
        convertFixture("conv_tagged.mp4", preset.get(), path, [](ZTTranscodingDestination *destination) {
            destination->setTag("title", "Beach, day two");
            // An empty value must drop the source's artist entirely rather than write an empty
            // tag.
            destination->setTag("artist", "");
            destination->setTag("genre", "Home video");
        });
    ASSERT_EQ(result.code, 0) << result.failure;
    const QJsonObject tags = probeMedia(path, {"-show_format"}).value("format").toObject().value("tags").toObject();
    EXPECT_EQ(tags.value("title").toString(), "Beach, day two");
    EXPECT_FALSE(tags.contains("artist"));
    EXPECT_EQ(tags.value("genre").toString(), "Home video");
}

TEST(TranscodingOutput, AVbrMp3WithoutHeaderIsConvertedToItsRealEnd)
{
    const QString source = fixturePath("conv_vbr_no_header.mp3");
    // The real length: every packet the file holds.
    const QJsonArray packets = probePackets(source, 0, "duration_time");
    // The real length is the sum of every packet's duration. The container's stated duration must
    // fall more than one second short of it, or the test would not exercise the case.
    qint64 real = 0;
    for (const QJsonValue &packet : packets)
        real += probeMicroseconds(packet.toObject().value("duration_time"));
    const qint64 stated =
        probeMicroseconds(probeMedia(source, {"-show_format"}).value("format").toObject().value("duration"));
    ASSERT_LT(stated, real - 1000000) << "the container must understate its length";
    QTemporaryDir folder;
    // The loop converts into both presets, and each output's path takes the extension of the
    // format built from it.
    for (PresetBuilder preset : {PresetBuilder{1, 0, 2}, PresetBuilder{109, 0, 1}}) {
        ZTRef<ZTFormatDescription> format = ZTRef<ZTFormatDescription>::adopt(preset.build());
        const QString path = folder.filePath(QString("vbr.%1").arg(format->extension()));
        SCOPED_TRACE(path.toStdString());
        const ConversionResult result = convertFixture("conv_vbr_no_header.mp3", format.get(), path);
        ASSERT_EQ(result.code, 0) << result.failure;
        const qint64 converted =
            probeMicroseconds(probeMedia(path, {"-show_format"}).value("format").toObject().value("duration"));
        // Give or take an encoder frame and its delay.
        EXPECT_NEAR(converted, real, 80000);
        EXPECT_FLOAT_EQ(result.progress.back(), 1.0f);
    }
}
}
