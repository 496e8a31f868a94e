/*
 * Converts fixture clips with each preset of the shipped catalogue and checks the results with
 * ffprobe. probeOutput reduces a probe to container, codecs, channel count, size, frame count,
 * rate and duration. Inside it, containerOf tells apart formats that ffprobe reports under a
 * single demuxer name. The general category (index 0) is compared against a table in catalogue
 * order, including a duration from ffmpeg's own conversion with the same encoders. Every later
 * category is converted from a short clip and only checked for which streams exist and how many
 * pictures there are.
 */
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "TestProcess.h"
#include "TranscodingTestSupport.h"
#include "ZTFormatDecriptionCategory.h"
#include "ZTFormatDescription.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTRef.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Empty codec strings and zero counts mean no stream of that kind was found. duration stays -1
// until probed.
struct ProbedOutput {
    QString container;
    QString videoCodec;
    QString audioCodec;
    int audioChannels = 0;
    int width = 0;
    int height = 0;
    qint64 videoFrames = 0;
    QString frameRate;
    qint64 duration = -1;
};

// The container as a user would name it: ffprobe reports one demuxer for
// the MP4 family and one for Matroska, so the brand and the EBML doc type
// tell them apart.
QString containerOf(const QString &path, const QJsonObject &format)
{
    const QString name = format.value("format_name").toString();
    // Trimmed because major_brand is four characters padded with spaces, as in "qt  ". Any brand
    // other than qt, M4V or M4A is reported as mp4.
    const QString brand = format.value("tags").toObject().value("major_brand").toString().trimmed();
    if (name.startsWith("mov,mp4"))
        return brand == "qt" ? "mov" : brand == "M4V" ? "m4v" : brand == "M4A" ? "m4a" : "mp4";
    if (name.startsWith("matroska")) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The EBML header near the start names the doc type. "webm" within the first 64 bytes
        // marks WebM, and anything else, an unreadable file included, counts as mkv.
        return file.read(64).contains("webm") ? "webm" : "mkv";
    }
    return name;
}

ProbedOutput probeOutput(const QString &path)
{
    ProbedOutput probed;
    // -count_frames makes ffprobe decode every stream so that nb_read_frames is filled in.
    const QJsonObject media = probeMedia(path, {"-show_format", "-show_streams", "-count_frames"});
    const QJsonObject format = media.value("format").toObject();
    probed.container = containerOf(path, format);
    probed.duration = probeMicroseconds(format.value("duration"));
    // When a file has several streams of one kind, the last one listed wins.
    for (const QJsonValue &value : media.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type") == "video") {
            probed.videoCodec = stream.value("codec_name").toString();
            probed.width = stream.value("width").toInt();
            probed.height = stream.value("height").toInt();
            probed.videoFrames = probeInteger(stream.value("nb_read_frames"));
            probed.frameRate = stream.value("r_frame_rate").toString();
        } else if (stream.value("codec_type") == "audio") {
            probed.audioCodec = stream.value("codec_name").toString();
            probed.audioChannels = stream.value("channels").toInt();
        }
    }
    return probed;
}

// The duration ffmpeg's own conversion with the same encoders gets: the
// container's view of it includes what each audio encoder adds in front.
qint64 referenceDuration(const QString &source, const QString &output, const QStringList &encoders)
{
    // -y overwrites an earlier reference file. Presets sharing an extension, such as MP4 and
    // MP4-HEVC, reuse the same reference path.
    const TestProcessResult result = runTestProcess("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y", "-i", source}
                                                                  + encoders + QStringList{output});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    return probeMicroseconds(probeMedia(output, {"-show_format"}).value("format").toObject().value("duration"));
}

struct GeneralPreset {
    const char *name;
    const char *container;
    const char *videoCodec;
    const char *audioCodec;
    // ffmpeg arguments choosing the same encoders the preset uses, so the reference duration
    // includes the same encoder delay.
    QStringList referenceEncoders;
};

// The general category in menu order.
const GeneralPreset generalPresets[] = {
    {"MP4", "mp4", "h264", "aac", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}},
    {"MP4-HEVC", "mp4", "hevc", "aac", {"-c:v", "libx265", "-preset", "ultrafast", "-c:a", "aac"}},
    {"WEBM", "webm", "vp8", "vorbis", {"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libvorbis"}},
    {"M4V", "m4v", "h264", "aac", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}},
    {"MKV", "mkv", "h264", "aac", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}},
    {"MOV", "mov", "h264", "aac", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}},
    {"AVI", "avi", "mpeg4", "mp3", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}},
    {"MP3", "mp3", "", "mp3", {"-vn", "-c:a", "libmp3lame"}},
    {"M4A", "m4a", "", "aac", {"-vn", "-c:a", "aac"}},
};

TEST(TranscodingPresets, EveryGeneralPresetConvertsAClipWithSoundAndPicture)
{
    ZTRef<ZTFormatDescriptionMgr> catalogue = ZTRef<ZTFormatDescriptionMgr>::adopt(loadShippedCatalogue());
    QTemporaryDir folder;
    const QString sourcePath = fixturePath("conv_30fps.mp4");
    const ProbedOutput source = probeOutput(sourcePath);
    // One picture at 30 fps, 33333 µs, used as the tolerance against the reference duration.
    const qint64 frameLength = 1000000 / 30;
    int index = 0;
    for (const GeneralPreset &expected : generalPresets) {
        SCOPED_TRACE(expected.name);
        // index is used and then incremented, so the first preset is fetched at position 0 and
        // writes out1.<ext>.
        ZTFormatDescription *preset = catalogue->formatDescription(0, index++);
        ASSERT_TRUE(preset);
        ASSERT_STREQ(preset->name(), expected.name);
        const QString output = folder.filePath(QString("out%1.%2").arg(index).arg(preset->extension()));
        const ConversionResult result = convertFixture("conv_30fps.mp4", preset, output);
        ASSERT_EQ(result.start, 0);
        EXPECT_EQ(result.code, 0) << result.failure;
        EXPECT_EQ(QString::fromStdString(result.finalPath), output);

        const ProbedOutput probed = probeOutput(output);
        EXPECT_EQ(probed.container, expected.container);
        EXPECT_EQ(probed.videoCodec, expected.videoCodec);
        EXPECT_EQ(probed.audioCodec, expected.audioCodec);
        EXPECT_EQ(probed.audioChannels, source.audioChannels);
        const qint64 reference = referenceDuration(
            sourcePath, folder.filePath(QString("reference.%1").arg(preset->extension())), expected.referenceEncoders);
        EXPECT_NEAR(probed.duration, reference, frameLength);
        // Audio-only presets have an empty videoCodec, so the picture checks are skipped for them.
        if (*expected.videoCodec) {
            // "Auto": the source's own size, which lies inside every list.
            EXPECT_EQ(probed.width, source.width);
            EXPECT_EQ(probed.height, source.height);
            EXPECT_EQ(probed.frameRate, source.frameRate);
            EXPECT_EQ(probed.videoFrames, source.videoFrames);
        }
    }
}
}

namespace {
TEST(TranscodingPresets, EveryDevicePresetConvertsAShortClip)
{
    ZTRef<ZTFormatDescriptionMgr> catalogue = ZTRef<ZTFormatDescriptionMgr>::adopt(loadShippedCatalogue());
    QTemporaryDir folder;
    int converted = 0;
    // Walks categories from 1 until category(c) returns null. Category 0 is the general one
    // covered by the previous test.
    for (int c = 1; ZTFormatDecriptionCategory *category = catalogue->category(c); ++c) {
        for (int f = 0; f < category->formatCount(); ++f) {
            ZTFormatDescription *preset = category->formatAt(f);
            SCOPED_TRACE(std::string(category->name()) + " / " + preset->name());
            const QString output = folder.filePath(QString("device%1_%2.%3").arg(c).arg(f).arg(preset->extension()));
            const ConversionResult result = convertFixture("conv_tiny.mp4", preset, output);
            ASSERT_EQ(result.start, 0);
            EXPECT_EQ(result.code, 0);
            const ProbedOutput probed = probeOutput(output);
            // A video stream must exist exactly when the preset has video descriptions, and the
            // same holds for audio.
            EXPECT_EQ(probed.videoCodec.isEmpty(), preset->videoDescriptionCount() == 0);
            EXPECT_EQ(probed.audioCodec.isEmpty(), preset->audioDescriptionCount() == 0);
            if (!probed.videoCodec.isEmpty()) {
                EXPECT_EQ(probed.videoFrames, 25);
            }
            // Each output is removed once probed.
            QFile::remove(output);
            ++converted;
        }
    }
    // Counts every preset converted outside category 0. The total of 70 catches presets added to
    // or dropped from the catalogue.
    EXPECT_EQ(converted, 70);
}
}
