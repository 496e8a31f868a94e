/*
 * Tests how ZTAudioFrameToolQT turns frames into device-format bytes (signed 16-bit stereo, as the
 * header's frame builders produce). A frame already in that format is copied as it is, and no
 * resample graph is built. Any other frame goes through a resample graph the tool creates. The
 * tool keeps that graph while the input format stays the same and replaces it when the format
 * changes. Each result is held in a Converted, which returns the tool's buffer through freeBuffer.
 */
#include "PlayerTestSupport.h"

#include "ZTAudioDescription.h"
#include "ZTAudioFrame.h"
#include "ZTAudioFrameToolQT.h"
#include "ZTRef.h"
#include "ZTResampleFilterGraph.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {
struct Converted {
    // The buffer is released through the tool's own freeBuffer, including when an assertion ends a
    // test early.
    std::unique_ptr<uint8_t, void (*)(uint8_t *)> bytes{nullptr, &ZTAudioFrameToolQT::freeBuffer};
    int size = 0;

    std::vector<int16_t> samples() const
    {
        // The size is in bytes, at two per sample, so 4096 bytes give 2048 values; an odd last
        // byte would be dropped.
        std::vector<int16_t> values(static_cast<size_t>(size) / 2);
        // With size 0 the pointer may be null, and memcpy from null is undefined even for zero
        // bytes.
        if (size > 0)
            memcpy(values.data(), bytes.get(), values.size() * 2);
        return values;
    }
};

Converted convert(ZTAudioFrameToolQT *tool, ZTAudioFrame *frame)
{
    Converted result;
    // convert fills result.size through the pointer and returns the bytes, which reset then takes
    // over.
    result.bytes.reset(tool->convert(frame, &result.size));
    return result;
}

// Planar float audio of one constant level.
ZTAudioFrame *makeFloatFrame(int sampleRate, int channels, int samples, float level)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = sampleRate;
    frame->nb_samples = samples;
    // Gives the standard layout for the count: 1 is mono, 2 is stereo.
    av_channel_layout_default(&frame->ch_layout, channels);
    // Allocates one plane per channel, since FLTP is planar; 0 asks for the default alignment.
    EXPECT_EQ(av_frame_get_buffer(frame, 0), 0);
    for (int channel = 0; channel < channels; ++channel) {
        auto *plane = reinterpret_cast<float *>(frame->extended_data[channel]);
        for (int i = 0; i < samples; ++i)
            plane[i] = level;
    }
    return new ZTAudioFrame(frame, nullptr);
}
}

TEST(ZTAudioFrameToolQT, DeviceFormatIsCopiedWithoutAGraph)
{
    auto tool = ZTRef<ZTAudioFrameToolQT>::adopt(new ZTAudioFrameToolQT);
    std::vector<int16_t> values(2 * 512);
    // The values run from -9000 up to 1023 x 37 - 9000 = 28851, all within int16 and all distinct,
    // so a dropped or moved sample shows.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>(i * 37 - 9000);
    auto frame = ZTRef<ZTAudioFrame>::adopt(makeS16Frame(values));
    const Converted out = convert(tool.get(), frame.get());
    EXPECT_EQ(out.samples(), values);
    EXPECT_EQ(tool->resampleGraph(), nullptr);
}

TEST(ZTAudioFrameToolQT, OtherFormatsAreResampledToTheDeviceFormat)
{
    auto tool = ZTRef<ZTAudioFrameToolQT>::adopt(new ZTAudioFrameToolQT);
    size_t total = 0;
    std::vector<int16_t> last;
    // Several blocks, so that the resampler's start-up delay is behind us.
    for (int block = 0; block < 6; ++block) {
        auto frame = ZTRef<ZTAudioFrame>::adopt(makeFloatFrame(48000, 1, 1024, 0.5f));
        const Converted out = convert(tool.get(), frame.get());
        total += static_cast<size_t>(out.size);
        if (out.size > 0)
            last = out.samples();
    }
    ASSERT_NE(tool->resampleGraph(), nullptr);
    // 6 x 1024 samples at 48 kHz are about 5645 at 44.1 kHz, four bytes each.
    EXPECT_NEAR(static_cast<double>(total) / 4, 6 * 1024 * 44100.0 / 48000, 64);
    ASSERT_GE(last.size(), 200u);
    // Mono to stereo: the centre goes to both channels at -3 dB, so a level
    // of 0.5 of full scale becomes 0.5 x 0.7071 x 32768.
    for (size_t i = 0; i < last.size(); ++i)
        ASSERT_NEAR(last[i], 11585, 100) << "sample " << i;
}

TEST(ZTAudioFrameToolQT, AFormatChangeRebuildsTheGraphBeforeTheNextConversion)
{
    auto tool = ZTRef<ZTAudioFrameToolQT>::adopt(new ZTAudioFrameToolQT);
    auto first = ZTRef<ZTAudioFrame>::adopt(makeFloatFrame(48000, 1, 1024, 0.25f));
    convert(tool.get(), first.get());
    // Hold the first graph so that a new one can never take its address.
    auto firstGraph = ZTRef<ZTResampleFilterGraph>::share(tool->resampleGraph());
    ASSERT_TRUE(firstGraph);

    auto same = ZTRef<ZTAudioFrame>::adopt(makeFloatFrame(48000, 1, 1024, 0.25f));
    convert(tool.get(), same.get());
    EXPECT_EQ(tool->resampleGraph(), firstGraph.get()) << "same input format: the graph is kept";

    auto other = ZTRef<ZTAudioFrame>::adopt(makeFloatFrame(22050, 2, 1024, -0.25f));
    convert(tool.get(), other.get());
    ASSERT_NE(tool->resampleGraph(), nullptr);
    EXPECT_NE(tool->resampleGraph(), firstGraph.get());
    // With one reference left, this test holds the only one.
    EXPECT_EQ(firstGraph->retainCount(), 1) << "the tool let go of the old graph";
    auto otherAgain = ZTRef<ZTAudioFrame>::adopt(makeFloatFrame(22050, 2, 1024, -0.25f));
    const Converted out = convert(tool.get(), otherAgain.get());
    ASSERT_GT(out.size, 0);
    const std::vector<int16_t> samples = out.samples();
    // Stereo to stereo needs no downmix, so -0.25 becomes -0.25 x 32768 = -8192. The middle sample
    // lies past the start-up delay.
    EXPECT_NEAR(samples[samples.size() / 2], -8192, 200) << "the new graph converts the new format";

    // Back to a frame in the device format: copied, whatever graph is held.
    auto direct = ZTRef<ZTAudioFrame>::adopt(makeS16Frame(std::vector<int16_t>(64, 321)));
    EXPECT_EQ(convert(tool.get(), direct.get()).samples(), std::vector<int16_t>(64, 321));
}

TEST(ZTAudioFrameToolQT, NothingToConvertGivesNoBytes)
{
    auto tool = ZTRef<ZTAudioFrameToolQT>::adopt(new ZTAudioFrameToolQT);
    // Starting at 99 shows that convert really writes 0.
    int size = 99;
    EXPECT_EQ(tool->convert(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0);
    auto empty = ZTRef<ZTAudioFrame>::adopt(makeS16Frame({}));
    size = 99;
    EXPECT_EQ(tool->convert(empty.get(), &size), nullptr);
    EXPECT_EQ(size, 0);
}
