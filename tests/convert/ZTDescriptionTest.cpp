/*
 * Unit tests for the media description types: option rows that carry one or two numbers and a
 * text, and the video and audio descriptions that hold lists of those options with a selected
 * index for each list. The effective width, height, frame rate, bit rate and sample rate are read
 * through the selected option, so most tests build a preset, move an index and check the getter.
 * Other tests cover copying, equality, the sample aspect ratio, and filling a description from a
 * libavcodec codec context. That context is freed before any check, so the description must hold
 * its own values.
 */
#include "ZTAudioDescription.h"
#include "ZTBitRateDescription.h"
#include "ZTChannelDescription.h"
#include "ZTFrameRateDescription.h"
#include "ZTRef.h"
#include "ZTResolutionDescription.h"
#include "ZTSampleRateDescription.h"
#include "ZTVideoDescription.h"

#include <string>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace {
// Builds a shared preset with three size rows, one frame rate and one bit rate; with every index
// at its start the first row of each list is in effect. The third size row has an empty text,
// which copies later replace with the default text.
ZTRef<ZTVideoDescription> presetWithResolutions()
{
    auto description = ZTRef<ZTVideoDescription>::adopt(new ZTVideoDescription);
    description->appendResolutionOption(new ZTResolutionDescription(0, 0, "Auto"));
    description->appendResolutionOption(new ZTResolutionDescription(1280, 720, "1280x720(16:9 720p)"));
    description->appendResolutionOption(new ZTResolutionDescription(640, 480, ""));
    description->appendFrameRateOption(new ZTFrameRateDescription(1001, 30000, "29.97 FPS"));
    description->appendBitRateOption(new ZTBitRateDescription(2000000, "2 mbps"));
    return description;
}
}

TEST(ZTNumberList, CopyOfAnEmptyTextTakesTheDefaultText)
{
    // The constructor keeps an empty text as given, while displayText() already shows the default;
    // only the copy constructor stores the default text in place of the empty one.
    ZTResolutionDescription unnamed(640, 480, "");
    EXPECT_STREQ(unnamed.description(), "");
    EXPECT_STREQ(unnamed.displayText(), "aaa x bbbb");
    ZTResolutionDescription copy(unnamed);
    EXPECT_STREQ(copy.description(), "aaa x bbbb");
    EXPECT_EQ(copy.valueCount(), 2);
    EXPECT_EQ(copy.valueAt(1), 480);

    // clone() returns a new object that the caller must release(); it keeps the concrete kind, as
    // its storage name shows, and its values.
    auto *clone = copy.clone();
    EXPECT_STREQ(clone->storageClassName(), "ZTResolutionDescription");
    EXPECT_EQ(clone->valueAt(0), 640);
    clone->release();
}

TEST(ZTNumberList, TextIsCutTo511Characters)
{
    // 600 characters go in and 511 come out, so any text longer than the cap is cut.
    const std::string longText(600, 'x');
    ZTBitRateDescription option(1, longText.c_str());
    EXPECT_EQ(std::string(option.description()).size(), 511u);
}

TEST(ZTNumberList, EachKindHasItsStorageName)
{
    // Each option kind reports its own class name; with an index suffix it becomes the entry name
    // in storage, as ZTBitRateDescription_0 in the catalogue tests.
    EXPECT_STREQ(ZTBitRateDescription(1, "a").storageClassName(), "ZTBitRateDescription");
    EXPECT_STREQ(ZTFrameRateDescription(1, 25, "a").storageClassName(), "ZTFrameRateDescription");
    EXPECT_STREQ(ZTSampleRateDescription(1, "a").storageClassName(), "ZTSampleRateDescription");
    EXPECT_STREQ(ZTChannelDescription(3, "a").storageClassName(), "ZTChannelDescription");
}

TEST(ZTVideoDescription, DefaultMarksSizeAsFromOptions)
{
    ZTVideoDescription description;
    // Defaults before anything is set: codec 101, format 0, no time base and no bit rate.
    EXPECT_EQ(description.codec(), 101);
    EXPECT_EQ(description.format(), 0);
    // No options to take the size from: the markers themselves.
    EXPECT_EQ(description.width(), 320);
    EXPECT_EQ(description.height(), 160);
    EXPECT_EQ(description.timeBaseNum(), 0);
    EXPECT_EQ(description.bitRate(), 0);
}

TEST(ZTVideoDescription, EffectiveValuesComeFromTheSelectedOptions)
{
    auto preset = presetWithResolutions();
    // "Auto" (0, 0): the converter derives the size from the source.
    EXPECT_EQ(preset->width(), 0);
    EXPECT_EQ(preset->height(), 0);
    // Index 1 selects the 1280x720 row; the only frame rate row's 1001 and 30000 are read back as
    // the time base numerator and denominator.
    preset->setResolutionIndex(1);
    EXPECT_EQ(preset->width(), 1280);
    EXPECT_EQ(preset->height(), 720);
    EXPECT_EQ(preset->timeBaseNum(), 1001);
    EXPECT_EQ(preset->timeBaseDen(), 30000);
    EXPECT_EQ(preset->bitRate(), 2000000);

    // Width and height are tested separately: 320x240 takes only its width
    // from the options.
    preset->setHeight(240);
    EXPECT_EQ(preset->width(), 1280);
    EXPECT_EQ(preset->height(), 240);

    // An index outside the list selects nothing rather than reading past it.
    preset->setResolutionIndex(7);
    EXPECT_EQ(preset->width(), 0);
    // -1 lies below the list, so the bit rate falls back to 0, in the same way as the out-of-range
    // size index.
    preset->setBitRateIndex(-1);
    EXPECT_EQ(preset->bitRate(), 0);
}

TEST(ZTVideoDescription, DisplayWidthFollowsTheSampleAspectRatio)
{
    // displayWidth() scales the stored width by num/den: 720*4/3 = 960 and 720*16/15 = 768. A zero
    // numerator or denominator leaves the width as it is, so 640 stays 640.
    struct Case {
        int width, num, den;
        int64_t expected;
    } cases[] = {
        {720, 4, 3, 960}, {720, 16, 15, 768}, {1920, 1, 1, 1920}, {640, 0, 1, 640}, {640, 1, 0, 640},
    };
    for (const Case &c : cases) {
        ZTVideoDescription description;
        description.setWidth(c.width);
        description.setSampleAspectRatio(c.num, c.den);
        EXPECT_EQ(description.displayWidth(), c.expected) << c.width << " " << c.num << ":" << c.den;
    }
}

TEST(ZTVideoDescription, EqualityComparesSizeFormatAndAspectValue)
{
    struct Case {
        int width, height, format, num, den;
        bool equal;
    } cases[] = {
        {640, 480, 0, 1, 1, true}, // square pixels
        {640, 480, 0, 0, 0, true}, // a missing ratio counts as 1
        {640, 480, 0, 2, 2, true}, // the same value
        {640, 480, 0, 0, 5, true},  {640, 480, 0, 4, 3, false}, {641, 480, 0, 1, 1, false},
        {640, 481, 0, 1, 1, false}, {640, 480, 4, 1, 1, false},
    };
    // The reference has square pixels, and each case changes one of width, height, format or
    // ratio. 0:5 also matches 1:1, so a zero numerator alone is enough to be treated as a missing
    // ratio.
    ZTVideoDescription reference;
    reference.setWidth(640);
    reference.setHeight(480);
    reference.setSampleAspectRatio(1, 1);
    for (const Case &c : cases) {
        ZTVideoDescription other;
        other.setWidth(c.width);
        other.setHeight(c.height);
        other.setFormat(c.format);
        other.setSampleAspectRatio(c.num, c.den);
        EXPECT_EQ(reference.isEqual(other), c.equal)
            << c.width << "x" << c.height << " fmt " << c.format << " " << c.num << ":" << c.den;
    }
}

TEST(ZTVideoDescription, CopyIsDeepAndAssignmentDropsSelectedIndices)
{
    auto preset = presetWithResolutions();
    preset->setResolutionIndex(1);
    // The copy constructor keeps the selected index and makes its own option objects, so the
    // pointers differ and the copy still works after the preset is released just below.
    auto copy = ZTRef<ZTVideoDescription>::adopt(new ZTVideoDescription(*preset));
    EXPECT_EQ(copy->resolutionIndex(), 1);
    EXPECT_NE(copy->resolutionOptionAt(1), preset->resolutionOptionAt(1));
    preset.reset();
    EXPECT_EQ(copy->width(), 1280);
    // The third size row's empty text was replaced by the default when the options were copied.
    EXPECT_STREQ(copy->resolutionOptionAt(2)->description(), "aaa x bbbb");

    ZTVideoDescription assigned;
    // Assignment copies the option lists but not the selected indices. The indices go back to 0,
    // the Auto row, so the width reads 0.
    assigned = *copy;
    EXPECT_EQ(assigned.resolutionOptionCount(), 3);
    EXPECT_EQ(assigned.resolutionIndex(), 0);
    EXPECT_EQ(assigned.width(), 0);
}

TEST(ZTVideoDescription, FromACodecContext)
{
    AVCodecContext *context = avcodec_alloc_context3(nullptr);
    context->codec_id = AV_CODEC_ID_VP9;
    context->width = 1920;
    context->height = 1080;
    context->pix_fmt = AV_PIX_FMT_YUV420P10LE;
    context->time_base = AVRational{1, 30};
    context->bit_rate = 4000000;
    context->sample_aspect_ratio = AVRational{1, 1};
    // The context is freed right after construction, so every check below reads values that the
    // description copied.
    ZTVideoDescription description(context);
    avcodec_free_context(&context);
    // codec() gives the description's own number 115 for VP9, not AV_CODEC_ID_VP9, and timeBaseDen
    // is taken from the context's 1/30 time base.
    EXPECT_EQ(description.codec(), 115);
    EXPECT_EQ(description.width(), 1920);
    EXPECT_EQ(description.height(), 1080);
    EXPECT_EQ(description.format(), AV_PIX_FMT_YUV420P10LE);
    EXPECT_EQ(description.timeBaseDen(), 30);
    EXPECT_EQ(description.bitRate(), 4000000);
}

TEST(ZTAudioDescription, DefaultsAndChannelLayouts)
{
    ZTAudioDescription description;
    // An audio description starts with codec 1, 16-bit signed samples and no channel layout.
    EXPECT_EQ(description.codec(), 1);
    EXPECT_EQ(description.format(), AV_SAMPLE_FMT_S16);
    EXPECT_EQ(description.channelLayout(), 0u);

    // Setting two channels fills in the stereo layout, and bytesPerSample reads 4: two channels of
    // two bytes each for S16.
    description.setChannels(2);
    EXPECT_EQ(description.channelLayout(), AV_CH_LAYOUT_STEREO);
    EXPECT_STREQ(description.layoutName(), "stereo");
    EXPECT_EQ(description.bytesPerSample(), 4);

    // An unset layout is taken as the default of the channel count, and kept.
    ZTAudioDescription sixChannels;
    sixChannels.setChannelLayout(0);
    sixChannels.setChannels(6);
    sixChannels.setChannelLayout(0);
    EXPECT_EQ(sixChannels.channelLayout(), AV_CH_LAYOUT_5POINT1_BACK);
    EXPECT_STREQ(sixChannels.layoutName(), "5.1");
}

TEST(ZTAudioDescription, SampleRateFromOptionsAndEquality)
{
    ZTAudioDescription preset;
    // Sample rate rows work like the video lists: index 0 is Auto with 0, and index 1 gives 48000.
    preset.appendSampleRateOption(new ZTSampleRateDescription(0, "Auto"));
    preset.appendSampleRateOption(new ZTSampleRateDescription(48000, "48 khz"));
    EXPECT_EQ(preset.sampleRate(), 0);
    preset.setSampleRateIndex(1);
    EXPECT_EQ(preset.sampleRate(), 48000);

    ZTAudioDescription a;
    a.setChannels(2);
    a.setSampleRate(44100);
    // b starts as a copy and so compares equal. Each later copy changes one field (rate, sample
    // format or layout), and each change alone makes isEqual false.
    ZTAudioDescription b(a);
    EXPECT_TRUE(a.isEqual(b));
    b.setSampleRate(48000);
    EXPECT_FALSE(a.isEqual(b));
    ZTAudioDescription c(a);
    c.setFormat(AV_SAMPLE_FMT_FLTP);
    EXPECT_FALSE(a.isEqual(c));
    ZTAudioDescription d(a);
    d.setChannelLayout(AV_CH_LAYOUT_2POINT1);
    EXPECT_FALSE(a.isEqual(d));
}

TEST(ZTAudioDescription, FromACodecContext)
{
    AVCodecContext *context = avcodec_alloc_context3(nullptr);
    context->codec_id = AV_CODEC_ID_MP3;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = 48000;
    context->bit_rate = 192000;
    av_channel_layout_default(&context->ch_layout, 1);
    // The one-channel default layout set on the context reads back as mono, and MP3 becomes codec
    // 2 in the description's numbering.
    ZTAudioDescription description(context);
    avcodec_free_context(&context);
    EXPECT_EQ(description.codec(), 2);
    EXPECT_EQ(description.channels(), 1);
    EXPECT_EQ(description.channelLayout(), AV_CH_LAYOUT_MONO);
    EXPECT_EQ(description.sampleRate(), 48000);
    EXPECT_EQ(description.bitRate(), 192000);
}
