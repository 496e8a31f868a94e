#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ToolJsonRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
const int DeviceRate = 44100;
const int DeviceChannels = 2;

// A headless play with SDL's disk driver: what the tool reported and the
// samples (signed 16-bit stereo) the audio device was given.
struct Played {
    ToolRun run;
    std::vector<int16_t> samples;
};

Played play(const QStringList &arguments)
{
    QTemporaryDir folder;
    const QString soundFile = folder.filePath("device.raw");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SDL_AUDIODRIVER", "disk");
    environment.insert("SDL_DISKAUDIOFILE", soundFile);
    Played played;
    played.run = runTool(QStringList{"play"} + arguments, environment);
    QFile sound(soundFile);
    if (sound.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = sound.readAll();
        played.samples.resize(static_cast<size_t>(bytes.size()) / sizeof(int16_t));
        std::copy_n(bytes.constData(), played.samples.size() * sizeof(int16_t),
                    reinterpret_cast<char *>(played.samples.data()));
    }
    return played;
}

qint64 value(const Played &played, const char *key)
{
    return static_cast<qint64>(played.run.object.value(key).toDouble(-1));
}

// The left channel from the first to the last clearly audible sample.
std::vector<int16_t> audibleLeft(const std::vector<int16_t> &samples)
{
    std::vector<int16_t> left;
    for (size_t i = 0; i + 1 < samples.size(); i += DeviceChannels)
        left.push_back(samples[i]);
    auto loud = [](int16_t sample) { return std::abs(sample) > 100; };
    const auto first = std::find_if(left.begin(), left.end(), loud);
    const auto last = std::find_if(left.rbegin(), left.rend(), loud).base();
    return first < last ? std::vector<int16_t>(first, last) : std::vector<int16_t>();
}

// Upward zero crossings per second.
double dominantFrequency(const std::vector<int16_t> &left)
{
    int crossings = 0;
    for (size_t i = 1; i < left.size(); ++i)
        crossings += left[i - 1] < 0 && left[i] >= 0;
    return left.empty() ? 0 : crossings * static_cast<double>(DeviceRate) / left.size();
}

int16_t peak(const std::vector<int16_t> &samples)
{
    int16_t highest = 0;
    for (int16_t sample : samples)
        highest = std::max<int16_t>(highest, sample == INT16_MIN ? INT16_MAX : std::abs(sample));
    return highest;
}
}

TEST(PlayCommand, VideoOnlyClipPlaysToItsEnd)
{
    const QString path = fixturePath("video_only_2s.mp4");
    const QJsonArray frames = probeFrames(path, 0, "pts_time");
    ASSERT_FALSE(frames.isEmpty());
    const Played played = play({path});
    ASSERT_EQ(played.run.exitCode, 0) << played.run.standardError.toStdString();
    EXPECT_EQ(value(played, "end_reports"), 1);
    EXPECT_EQ(value(played, "presented"), frames.size());
    EXPECT_EQ(value(played, "dropped"), 0);
    EXPECT_NEAR(value(played, "position_us"), probeMicroseconds(frames.last().toObject().value("pts_time")), 1);
}

TEST(PlayCommand, PicturesKeepTheFrameRateWithoutDrops)
{
    const Played played = play({fixturePath("av_5s.mp4"), "--seconds", "3"});
    ASSERT_EQ(played.run.exitCode, 0) << played.run.standardError.toStdString();
    EXPECT_EQ(value(played, "end_reports"), 0);
    // A picture more than 0.1 s late is dropped by design, which a busy
    // machine can cause now and then; a pacing fault drops far more.
    EXPECT_LE(value(played, "dropped"), value(played, "presented") / 20);
    // Pictures per second of media played, whatever the start-up took.
    const double seconds = value(played, "position_us") / 1e6;
    ASSERT_GT(seconds, 1.0);
    EXPECT_NEAR(value(played, "presented") / seconds, 25.0, 3.0);
    // Each picture came near the audio clock: a clock that drifts or a
    // picture shown far from its time would put seconds here.
    EXPECT_LT(value(played, "max_late_us"), 250000);
}

TEST(PlayCommand, SoundReachesTheDeviceAtItsPitchAndLength)
{
    const Played played = play({fixturePath("sine440_3s.wav")});
    ASSERT_EQ(played.run.exitCode, 0) << played.run.standardError.toStdString();
    EXPECT_EQ(value(played, "end_reports"), 1);
    EXPECT_EQ(value(played, "presented"), 0);
    const std::vector<int16_t> left = audibleLeft(played.samples);
    EXPECT_NEAR(left.size() / static_cast<double>(DeviceRate), 3.0, 0.05);
    EXPECT_NEAR(dominantFrequency(left), 440.0, 3.0);
}

// A 1 kHz tone at -3 dBFS (peak 0.70795 of full scale, as ordinary film and
// music masters peak): gains up to 1 scale it, gains above 1 go through the
// limiter, which keeps every sample below full scale.
TEST(PlayCommand, VolumeScalesAndLouderNeverClips)
{
    const QString path = fixturePath("play_tone_minus3dbfs_2s.wav");
    const int16_t full = peak(play({path, "--seconds", "1"}).samples);
    EXPECT_NEAR(full, 0.70795 * 32767, 2);
    EXPECT_EQ(peak(play({path, "--seconds", "1", "--volume", "0.5"}).samples), full / 2);
    EXPECT_EQ(peak(play({path, "--seconds", "1", "--volume", "1.2"}).samples), static_cast<int16_t>(full * 1.2));

    for (const QString &loudFile : {path, fixturePath("play_loud_sine_2s.wav")}) {
        SCOPED_TRACE(loudFile.toStdString());
        const std::vector<int16_t> loud = play({loudFile, "--seconds", "1", "--volume", "1.5"}).samples;
        const auto atFullScale = std::count_if(
            loud.begin(), loud.end(), [](int16_t sample) { return sample >= INT16_MAX || sample <= -INT16_MAX; });
        EXPECT_EQ(atFullScale, 0);
        // As loud as it may be without clipping: within 0.5 dB of full scale.
        EXPECT_GT(peak(loud), 0.944 * INT16_MAX);
        EXPECT_NEAR(dominantFrequency(audibleLeft(loud)), loudFile == path ? 1000.0 : 440.0, 5.0);
    }
}

// One time line per file: from a seek, the first picture is the one on show
// at the target as ffprobe decodes the file, and the position runs on from
// the target, counted from the file's start. (container, where it starts,
// key frames, target)
TEST(PlayCommand, SeeksShowThePictureAtTheTargetAndPlayOnFromItOnTheFilesTimeLine)
{
    const struct {
        const char *fixture;
        const char *what;
        int64_t target;
    } cases[] = {
        {"in_gop.mp4", "MP4 from 0, a key frame every second", 2500000},
        {"time_ts_gop2s.ts", "MPEG-TS from 1.4 s, a key frame every 2 s", 3000000},
        {"time_mkv_negative.mkv", "Matroska from -2 s, one key frame", 1500000},
        {"time_long_gop.mp4", "MP4 with B-frames, a key frame every 10 s", 9950000},
        {"time_vfr.mkv", "Matroska at a variable rate, the target in a gap", 2900000},
        {"time_ts_wrap.ts", "MPEG-TS whose time stamps wrap", 2980000},
    };
    const double seconds = 1.5;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = fixturePath(c.fixture);
        const QJsonObject selected = runTool({"info", path}).object.value("selected").toObject();
        const int video = selected.value("video").toInt();
        const qint64 origin = probeTimeOrigin(path, {video, selected.value("audio").toInt()});
        qint64 onShow = -1;
        for (const QJsonValue &frame : probeFrames(path, video, "pts_time")) {
            const qint64 time = probeMicroseconds(frame.toObject().value("pts_time")) - origin;
            if (time <= c.target)
                onShow = std::max(onShow, time);
        }
        ASSERT_GT(onShow, 0);

        const Played played = play({path, "--seek", QString::number(c.target), "--seconds", QString::number(seconds)});
        ASSERT_EQ(played.run.exitCode, 0) << played.run.standardError.toStdString();
        EXPECT_NEAR(value(played, "first_picture_us"), onShow, 2) << "the picture on show at the target";
        EXPECT_GT(value(played, "presented"), 5);
        EXPECT_EQ(value(played, "end_reports"), 0);
        // The position runs on from the target (a busy machine may start the
        // sound late, never early or elsewhere).
        const qint64 position = value(played, "position_us");
        EXPECT_GT(position, c.target + 200000);
        EXPECT_LT(position, c.target + static_cast<qint64>(seconds * 1e6) + 300000);
    }
}

TEST(PlayCommand, MissingFileEndsAtOnce)
{
    const Played played = play({fixturePath("av_5s.mp4") + ".gone"});
    EXPECT_EQ(played.run.exitCode, 1);
    EXPECT_EQ(value(played, "end_reports"), 1);
    EXPECT_EQ(value(played, "presented"), 0);
    EXPECT_EQ(value(played, "position_us"), 0);
    EXPECT_TRUE(played.run.object.value("first_picture_us").isNull());
}

TEST(PlayCommand, WrongArgumentsPrintUsage)
{
    for (const QStringList &arguments : {QStringList{"play"}, QStringList{"play", "x.mp4", "--seconds"},
                                         QStringList{"play", "x.mp4", "--volume", "loud"}}) {
        const TestProcessResult result = runTestProcess(builtBinaryPath("tavrel-tool"), arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.standardError.contains("usage: tavrel-tool play FILE"))
            << result.standardError.toStdString();
    }
}
