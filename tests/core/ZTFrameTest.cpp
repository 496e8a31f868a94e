/*
 * Tests how frames turn stream ticks into microseconds and carry their pictures and sound blocks.
 * ZTTime does the arithmetic: presentationTime scales ticks by a time base, truncating toward zero
 * and saturating, and toTicks goes back to the last tick at or before a time. ZTVideoFrame and
 * ZTAudioFrame take over an AVFrame and a stream time base, keep their own copy of the base, and
 * build a description from the frame. Copies share picture buffers, and convertTo or convertedCopy
 * change the pixel format.
 */
#include "ZTAVPointers.h"
#include "ZTAudioDescription.h"
#include "ZTAudioFrame.h"
#include "ZTRef.h"
#include "ZTTime.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <limits>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {
// A planar 4:2:0 picture of one flat colour.
AVFrame *makePicture(int width, int height, AVPixelFormat format, int64_t pts, uint8_t luma = 120)
{
    // av_frame_get_buffer with alignment 0 picks its own padding, so a row is linesize bytes long,
    // not width.
    AVFrame *frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->pts = pts;
    EXPECT_GE(av_frame_get_buffer(frame, 0), 0);
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    // Stops at the first null plane, so a three-plane format fills three.
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const int rows = plane == 0 ? height : AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h);
        // Fills whole padded rows, so linesize times rows bytes. Chroma rows are height shifted by
        // the chroma factor and rounded up, so 30 rows give 15. Chroma planes get 128, the neutral
        // value.
        memset(frame->data[plane], plane == 0 ? luma : 128, static_cast<size_t>(frame->linesize[plane]) * rows);
    }
    return frame;
}
}

TEST(ZTTime, ConversionsAreExactAndTruncate)
{
    // Each case gives ticks, a time base and the expected microseconds. For example, 3 ticks of
    // 1001/30000 s is 3*1001*1000000/30000 = 100100 exactly.
    struct Case {
        int64_t pts;
        int num, den;
        int64_t expected;
    } cases[] = {
        {90000, 1, 90000, 1000000},
        {0, 1, 90000, 0},
        {25, 1, 25, 1000000},
        {3, 1001, 30000, 100100},              // 0.1001 s exactly (single precision gave 100099)
        {1, 1, 90000, 11},                     // 11.1 us
        {-1, 1, 90000, -11},                   // toward zero
        {8589934592LL, 1, 90000, 95443717688}, // 2^33 ticks, where transport streams wrap
        {1000, 0, 0, 0},                       // no time base: no meaningful time
        {1000, 1, 0, 0},
        {-90000, 1, 90000, -1000000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZTTime::presentationTime(c.pts, c.num, c.den), c.expected)
            << c.pts << " in " << c.num << "/" << c.den;

    // Back to ticks: the last tick whose time reads at or before the time,
    // so that a frame's time leads back to the frame.
    struct TickCase {
        int64_t timeUs;
        int num, den;
        int64_t ticks;
    } tickCases[] = {
        {1000000, 1, 90000, 90000},
        {10, 1, 90000, 0}, // tick 1 reads 11 us
        {11, 1, 90000, 1},
        {5903222, 1, 90000, 531290}, // tick 531290 is 5903222.2 us
        {100100, 1001, 30000, 3},
        {100099, 1001, 30000, 2},
        {-1, 1, 90000, -1}, // tick -1 reads -11 us, at or before -1
        {-11, 1, 90000, -1},
        {-12, 1, 90000, -2},
        {5, 0, 0, 0},
    };
    for (const TickCase &c : tickCases) {
        // Checks toTicks from both sides: the tick reads at or before the time, and the next tick
        // reads after it. With num 0 every tick reads 0, so the upper check is skipped.
        EXPECT_EQ(ZTTime::toTicks(c.timeUs, c.num, c.den), c.ticks) << c.timeUs << " in " << c.num << "/" << c.den;
        EXPECT_LE(ZTTime::presentationTime(c.ticks, c.num, c.den), c.timeUs) << c.timeUs;
        if (c.num > 0) {
            EXPECT_GT(ZTTime::presentationTime(c.ticks + 1, c.num, c.den), c.timeUs) << c.timeUs;
        }
    }

    // One tick in microseconds, truncated: 1001/30000 s is 33366.67 us, giving 33366.
    EXPECT_EQ(ZTTime::tickDuration(1, 25), 40000);
    EXPECT_EQ(ZTTime::tickDuration(1001, 30000), 33366);
    // Samples over rate in microseconds: 1024/44100 s is 23219.95 us, giving 23219. A zero rate
    // gives 0 instead of dividing by zero.
    EXPECT_EQ(ZTTime::sampleDuration(1024, 44100), 23219);
    EXPECT_EQ(ZTTime::sampleDuration(1152, 48000), 24000);
    EXPECT_EQ(ZTTime::sampleDuration(1024, 0), 0);
}

TEST(ZTTime, AbsurdTimeStampsSaturateInsteadOfOverflowing)
{
    const int64_t huge = std::numeric_limits<int64_t>::max();
    // Max ticks of 1 s would need max*1000000 microseconds, past int64. The result clamps to the
    // largest value, and the negative side clamps to the minimum.
    EXPECT_EQ(ZTTime::presentationTime(huge, 1, 1), huge);
    EXPECT_EQ(ZTTime::presentationTime(-huge, 1, 1), std::numeric_limits<int64_t>::min());
    // NaN has no integer value and maps to 0.
    EXPECT_EQ(ZTTime::truncateToInt64(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ZTVideoFrame, TakesFormatAndTimeFromPictureAndTimeBase)
{
    AVRational timeBase{1, 90000};
    AVFrame *picture = makePicture(64, 48, AV_PIX_FMT_YUV420P, 90000);
    picture->sample_aspect_ratio = AVRational{4, 3};
    auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(picture, &timeBase));

    const ZTVideoDescription *description = frame->videoDescription();
    EXPECT_EQ(description->width(), 64);
    EXPECT_EQ(description->height(), 48);
    EXPECT_EQ(description->format(), AV_PIX_FMT_YUV420P);
    EXPECT_EQ(description->sampleAspectRatioNum(), 4);
    // Width times the sample aspect ratio: 64*4/3 = 85.33, read as 85.
    EXPECT_EQ(description->displayWidth(), 85);
    // Kept by value: the container that owned it may close first.
    ASSERT_NE(frame->streamTimeBase(), nullptr);
    EXPECT_NE(frame->streamTimeBase(), &timeBase);
    // Overwriting the caller's time base must leave the frame's own copy unchanged.
    timeBase = AVRational{0, 0};
    EXPECT_EQ(frame->streamTimeBase()->num, 1);
    EXPECT_EQ(frame->streamTimeBase()->den, 90000);
    EXPECT_EQ(frame->presentationTime(), 1000000);
    EXPECT_EQ(frame->duration(), 11); // one tick of 1/90000 s

    // setTimeBase replaces the frame's time base. One tick becomes 1/25 s = 40000 us, and 50 ticks
    // read 2 s.
    frame->setTimeBase(1, 25);
    EXPECT_EQ(frame->duration(), 40000);
    frame->setPts(50);
    EXPECT_EQ(frame->presentationTime(), 2000000);
}

TEST(ZTVideoFrame, WithoutTimeBaseHasNoTime)
{
    auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(makePicture(16, 16, AV_PIX_FMT_YUV420P, 500), nullptr));
    EXPECT_EQ(frame->description()->timeBaseNum(), 0);
    // A null time base leaves num 0, so pts 500 reads as time 0.
    EXPECT_EQ(frame->presentationTime(), 0);
    EXPECT_EQ(frame->duration(), 0);
}

TEST(ZTVideoFrame, CopySharesPictureButNotDescription)
{
    AVRational timeBase{1, 25};
    auto original = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(makePicture(32, 32, AV_PIX_FMT_YUV420P, 7), &timeBase));
    auto copy = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(*original));
    EXPECT_NE(copy->avFrame(), original->avFrame());
    EXPECT_EQ(copy->avFrame()->data[0], original->avFrame()->data[0]);
    EXPECT_NE(copy->description(), original->description());
    EXPECT_EQ(copy->presentationTime(), original->presentationTime());
    // The copy has no stream time base, yet it reads the same time as the original.
    EXPECT_EQ(copy->streamTimeBase(), nullptr);

    // The copy outlives the original: the buffers are reference counted.
    const uint8_t firstLuma = original->avFrame()->data[0][0];
    // Dropping the original frees its AVFrame, but the copy holds its own reference to the luma
    // buffer.
    original.reset();
    EXPECT_EQ(copy->avFrame()->data[0][0], firstLuma);
}

TEST(ZTVideoFrame, ConvertToKeepsSizeTimeAndAspectAndRecordsFormat)
{
    AVRational timeBase{1, 25};
    AVFrame *picture = makePicture(40, 30, AV_PIX_FMT_YUV422P, 12, 200);
    picture->sample_aspect_ratio = AVRational{16, 15};
    auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(picture, &timeBase));

    // 0 means success. The frame's picture and its description's format both change to the new
    // format.
    ASSERT_EQ(frame->convertTo(AV_PIX_FMT_YUV420P), 0);
    const AVFrame *converted = frame->avFrame();
    EXPECT_EQ(converted->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(frame->description()->format(), AV_PIX_FMT_YUV420P);
    EXPECT_EQ(converted->width, 40);
    EXPECT_EQ(converted->height, 30);
    EXPECT_EQ(converted->pts, 12);
    EXPECT_EQ(converted->sample_aspect_ratio.num, 16);
    EXPECT_EQ(converted->sample_aspect_ratio.den, 15);
    // A flat picture stays flat.
    EXPECT_NEAR(converted->data[0][converted->linesize[0] * 15 + 20], 200, 1);
    EXPECT_NEAR(converted->data[1][converted->linesize[1] * 7 + 10], 128, 1);
}

TEST(ZTVideoFrame, ConvertedCopyLeavesSourceAndRefusesEmptyPictures)
{
    ZTAVFramePtr source(makePicture(20, 10, AV_PIX_FMT_YUV420P, 3));
    ZTAVFramePtr rgba(ZTVideoFrame::convertedCopy(source.get(), AV_PIX_FMT_RGBA));
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->format, AV_PIX_FMT_RGBA);
    EXPECT_EQ(source->format, AV_PIX_FMT_YUV420P);

    ZTAVFramePtr empty(av_frame_alloc());
    // A frame with no size or buffers can't be converted: convertedCopy gives null and convertTo
    // gives -1.
    EXPECT_EQ(ZTVideoFrame::convertedCopy(empty.get(), AV_PIX_FMT_RGBA), nullptr);
    // release() hands the empty frame over to the ZTVideoFrame.
    auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(empty.release(), nullptr));
    EXPECT_EQ(frame->convertTo(AV_PIX_FMT_YUV420P), -1);
}

TEST(ZTAudioFrame, TakesFormatFromDecodedBlock)
{
    AVRational timeBase{1, 44100};
    AVFrame *block = av_frame_alloc();
    block->format = AV_SAMPLE_FMT_FLTP;
    block->sample_rate = 44100;
    block->nb_samples = 1024;
    block->pts = 44100;
    // The default layout for 2 channels is native stereo, which the description reports as the
    // AV_CH_LAYOUT_STEREO mask.
    av_channel_layout_default(&block->ch_layout, 2);
    auto frame = ZTRef<ZTAudioFrame>::adopt(new ZTAudioFrame(block, &timeBase));
    const ZTAudioDescription *description = frame->audioDescription();
    EXPECT_EQ(description->sampleRate(), 44100);
    EXPECT_EQ(description->channels(), 2);
    EXPECT_EQ(description->channelLayout(), AV_CH_LAYOUT_STEREO);
    EXPECT_EQ(description->samples(), 1024);
    EXPECT_EQ(description->format(), AV_SAMPLE_FMT_FLTP);
    // 1024 samples at 44100 Hz is 23219 us, and pts 44100 in 1/44100 s is 1 s.
    EXPECT_EQ(frame->duration(), 23219);
    EXPECT_EQ(frame->presentationTime(), 1000000);
}

TEST(ZTAudioFrame, SilenceBlocksFromParameters)
{
    struct Case {
        AVSampleFormat format;
        uint8_t silentByte;
    } cases[] = {{AV_SAMPLE_FMT_S16, 0}, {AV_SAMPLE_FMT_U8, 0x80}, {AV_SAMPLE_FMT_FLTP, 0}};
    for (const Case &c : cases) {
        // A block built from parameters has no time base (timeBaseDen is 0). Its duration still
        // comes from the samples: 1152/48000 s = 24000 us.
        auto frame = ZTRef<ZTAudioFrame>::adopt(new ZTAudioFrame(48000, c.format, 1152, 2, 77));
        const AVFrame *block = frame->avFrame();
        ASSERT_TRUE(block->data[0]);
        EXPECT_EQ(block->pts, 77);
        EXPECT_EQ(frame->audioDescription()->channelLayout(), AV_CH_LAYOUT_STEREO);
        EXPECT_EQ(frame->description()->timeBaseDen(), 0);
        EXPECT_EQ(frame->duration(), 24000);
        // Scribbles on the first 16 bytes so fillSilence must overwrite them. Silence is 0 for
        // signed and float samples, but 0x80, the midpoint, for unsigned 8-bit.
        memset(block->data[0], 0x5a, 16);
        frame->fillSilence();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(block->data[0][i], c.silentByte) << av_get_sample_fmt_name(c.format);
    }
}
