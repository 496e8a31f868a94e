/*
 * Tests VPMediaTexts, which holds a file's stream facts in plain fields and turns them into
 * display strings. Each test sets fields directly and checks the string that comes out.
 */
#include "VPMediaTexts.h"

#include <gtest/gtest.h>

namespace {
const int64_t MiB = 1024 * 1024;
const int64_t GiB = 1024 * MiB;
const int H264 = 101;
const int AAC = 1;
const int MP3 = 2;

// Starts from default texts with only the presence of the streams set.
VPMediaTexts streams(bool video, bool audio)
{
    VPMediaTexts texts;
    texts.hasVideo = video;
    texts.hasAudio = audio;
    return texts;
}
}

TEST(VPMediaTexts, DataSizeSwitchesToGigabytesAtOneThousandMebibytes)
{
    // 1000 MiB less one byte still rounds to "1000.00 MB". 1000 MiB itself is 1000/1024, about
    // 0.977, which shows as "0.98 GB".
    const struct {
        int64_t bytes;
        const char *text;
    } cases[] = {
        {0, "0.00 MB"},          {3 * MiB / 2, "1.50 MB"}, {999 * MiB, "999.00 MB"}, {1000 * MiB - 1, "1000.00 MB"},
        {1000 * MiB, "0.98 GB"}, {5 * GiB, "5.00 GB"},
    };
    for (const auto &c : cases) {
        VPMediaTexts texts;
        texts.fileBytes = c.bytes;
        EXPECT_EQ(texts.dataSize(), c.text) << c.bytes;
    }
}

TEST(VPMediaTexts, DataRateFallsBackToSizeOverRealDuration)
{
    // A nonzero stream bit rate sum wins over the size, so 999999 bytes over 1 s shows 2.50, not
    // 8.00. 128000 shows as 0.13. Without a sum the rate is size times 8 over the duration in
    // seconds. A zero or negative duration, or no streams at all, gives "0".
    const struct {
        bool video, audio;
        int64_t bitRateSum, fileBytes, durationUs;
        const char *text;
    } cases[] = {
        {true, true, 2500000, 999999, 1000000, "2.50 Mbit/s"},
        {false, true, 128000, 0, 0, "0.13 Mbit/s"},
        // No stream bit rate: 8 Mbit over 4 s.
        {true, false, 0, 1000000, 4000000, "2.00 Mbit/s"},
        // Under a second: 8 Mbit over half a second, not a division by 0 s.
        {true, false, 0, 1000000, 500000, "16.00 Mbit/s"},
        {true, false, 0, 1000000, 0, "0"},
        {true, false, 0, 1000000, INT64_MIN, "0"},
        {false, false, 2500000, 1000000, 4000000, "0"},
    };
    for (const auto &c : cases) {
        VPMediaTexts texts = streams(c.video, c.audio);
        texts.bitRateSum = c.bitRateSum;
        texts.fileBytes = c.fileBytes;
        texts.durationUs = c.durationUs;
        EXPECT_EQ(texts.dataRate(), c.text) << c.bitRateSum << " " << c.fileBytes << " " << c.durationUs;
    }
}

TEST(VPMediaTexts, FormatNamesVideoCodecThenAudio)
{
    const struct {
        bool video, audio;
        int sampleRate;
        const char *layout;
        const char *text;
    } cases[] = {
        {true, true, 44100, "stereo", "h264\naac 44.1kHz stereo"},
        {true, false, 0, "", "h264\n"},
        {false, true, 48000, "mono", "aac 48.0kHz mono"},
        {false, false, 0, "", ""},
    };
    for (const auto &c : cases) {
        VPMediaTexts texts = streams(c.video, c.audio);
        texts.videoCodec = H264;
        texts.audioCodec = AAC;
        texts.sampleRate = c.sampleRate;
        texts.layoutName = c.layout;
        EXPECT_EQ(texts.format(), c.text);
    }
    VPMediaTexts mp3 = streams(false, true);
    mp3.audioCodec = MP3;
    mp3.sampleRate = 22050;
    mp3.layoutName = "mono";
    // 22050 Hz shows one decimal of kHz, 22.05 rounding to "22.1".
    EXPECT_EQ(mp3.format(), "mp3 22.1kHz mono");
}

TEST(VPMediaTexts, ResolutionAndFrameRate)
{
    // 30000/1001 is 29.97002..., shown as "29.97".
    VPMediaTexts video = streams(true, false);
    video.width = 1920;
    video.height = 1080;
    video.frameRate = 30000.0f / 1001.0f;
    EXPECT_EQ(video.resolution(), "1920 x 1080");
    EXPECT_EQ(video.fps(), "29.97");

    VPMediaTexts audio = streams(false, true);
    audio.width = 1920;
    // Without video the width that was set is ignored, so the size shows as "0 x 0".
    EXPECT_EQ(audio.resolution(), "0 x 0");
    EXPECT_EQ(audio.fps(), "0.00");
}
