/*
 * Checks the audio resampling graph end to end. Helpers build audio descriptions and construct
 * graphs with their console output captured. The tests then push blocks, drain the pulled frames
 * and inspect the FFmpeg frames and descriptions that come out. One test feeds a full second of
 * audio and follows the end-of-stream flush. The others cover the filter text chosen for a target,
 * refusal of mismatched input, graphs that stay idle without usable descriptions, and which
 * description pairs a built graph reports as matching.
 */
#include "FilterTestSupport.h"

#include "ZTAudioDescription.h"
#include "ZTAudioFrame.h"
#include "ZTFilterGraph.h"
#include "ZTRef.h"
#include "ZTResampleFilterGraph.h"
#include "ZTTime.h"

using namespace filtertest;

namespace {
// Builds a reference-counted description. A zero layout leaves the layout unset so the graph has
// to pick one, and a 0/0 time base is how the tests give a source without a time base.
ZTRef<ZTAudioDescription> audio(int format, int rate, int channels, uint64_t layout = 0, int tbNum = 0, int tbDen = 0)
{
    auto description = ZTRef<ZTAudioDescription>::adopt(new ZTAudioDescription());
    description->setFormat(format);
    description->setSampleRate(rate);
    description->setChannels(channels);
    if (layout)
        description->setChannelLayout(layout);
    description->setTimeBase(tbNum, tbDen);
    return description;
}

ZTRef<ZTResampleFilterGraph> resampler(const ZTAudioDescription *source, const ZTAudioDescription *target)
{
    // The graph prints while it is built; capturing stdout keeps test output quiet, and the
    // captured text is thrown away.
    testing::internal::CaptureStdout();
    auto graph = ZTRef<ZTResampleFilterGraph>::adopt(new ZTResampleFilterGraph(source, target));
    testing::internal::GetCapturedStdout();
    return graph;
}
}

// One second of mono 48 kHz float audio becomes one second of 44.1 kHz
// stereo 16-bit audio whose time stamps count in the new rate.
TEST(ZTResampleFilterGraph, ResamplesWithTheOutputTimeBase)
{
    struct Case {
        const char *name;
        int tbNum, tbDen; // of the source description
    } cases[] = {{"source with a time base", 1, 48000}, {"source without a time base", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto source = audio(AV_SAMPLE_FMT_FLTP, 48000, 1, 0, c.tbNum, c.tbDen);
        auto target = audio(AV_SAMPLE_FMT_S16, 44100, 2);
        auto graph = resampler(source.get(), target.get());
        ASSERT_TRUE(graph->isConfigured());
        EXPECT_STREQ(graph->filterGraph()->description(),
                     "aformat=sample_fmts=s16:channel_layouts=stereo:sample_rates=44100");

        // Both counters advance by each block's nb_samples; with an output time base of 1/44100, a
        // block's pts must equal the number of samples produced before it.
        int64_t produced = 0;
        int64_t expectedPts = 0;
        int blocks = 0;
        // Pulls every frame the graph has ready until pull returns null; each frame is adopted so
        // its reference is released after the checks.
        auto drain = [&] {
            while (ZTFrame *pulled = graph->pull()) {
                auto frame = ZTRef<ZTFrame>::adopt(pulled);
                auto *block = dynamic_cast<ZTAudioFrame *>(frame.get());
                ASSERT_NE(block, nullptr);
                const AVFrame *data = block->avFrame();
                EXPECT_EQ(data->format, AV_SAMPLE_FMT_S16);
                EXPECT_EQ(data->sample_rate, 44100);
                EXPECT_EQ(data->ch_layout.nb_channels, 2);
                EXPECT_EQ(block->audioDescription()->channelLayout(), AV_CH_LAYOUT_STEREO);
                EXPECT_EQ(block->description()->timeBaseNum(), 1);
                EXPECT_EQ(block->description()->timeBaseDen(), 44100);
                EXPECT_EQ(block->pts(), expectedPts) << "block " << blocks;
                // presentationTime converts the running sample count in 1/44100 units, so each
                // block starts exactly where the samples before it end.
                EXPECT_EQ(block->presentationTime(), ZTTime::presentationTime(produced, 1, 44100));
                expectedPts += data->nb_samples;
                produced += data->nb_samples;
                ++blocks;
            }
        };
        // The 48000 samples go in as 46 full blocks of 1024 (47104 samples) and a last block of
        // 896, with pts counted in source samples.
        for (int64_t pts = 0; pts < 48000; pts += 1024) {
            const int samples = static_cast<int>(std::min<int64_t>(1024, 48000 - pts));
            auto block = ZTRef<ZTAudioFrame>::adopt(new ZTAudioFrame(makeMonoBlock(48000, samples, pts), nullptr));
            ASSERT_TRUE(graph->push(block.get()));
            drain();
        }
        // Without this flush the samples still held inside the resampler would never come out, and
        // produced would fall short of 44100.
        ASSERT_TRUE(graph->push(nullptr)); // end of stream lets the resampler's tail out
        drain();
        EXPECT_EQ(produced, 44100);
        // More than one block means the pts chain is really checked across block boundaries.
        EXPECT_GT(blocks, 1);
    }
}

TEST(ZTResampleFilterGraph, TargetWithoutLayoutGetsTheDefaultOfItsChannelCount)
{
    auto source = audio(AV_SAMPLE_FMT_S16, 44100, 2, 0, 1, 44100);
    auto target = audio(AV_SAMPLE_FMT_FLTP, 48000, 6);
    // Clearing the layout leaves only the count of 6, for which the expected filter text names the
    // default 5.1 layout.
    target->setChannelLayout(0);
    auto graph = resampler(source.get(), target.get());
    ASSERT_TRUE(graph->isConfigured());
    EXPECT_STREQ(graph->filterGraph()->description(),
                 "aformat=sample_fmts=fltp:channel_layouts=5.1:sample_rates=48000");
}

TEST(ZTResampleFilterGraph, RefusesBlocksOfAnotherFormat)
{
    auto source = audio(AV_SAMPLE_FMT_FLTP, 48000, 1, 0, 1, 48000);
    auto target = audio(AV_SAMPLE_FMT_S16, 44100, 2);
    auto graph = resampler(source.get(), target.get());
    ASSERT_TRUE(graph->isConfigured());
    FFmpegErrorLog errors;
    // A 22050 Hz block sent to a graph built for 48000 Hz input must be refused by push.
    auto wrongRate = ZTRef<ZTAudioFrame>::adopt(new ZTAudioFrame(makeMonoBlock(22050, 512, 0), nullptr));
    EXPECT_FALSE(graph->push(wrongRate.get()));
    const auto lines = FFmpegErrorLog::at(AV_LOG_ERROR);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Error while feeding the audio filtergraph\n"), lines.end());
}

TEST(ZTResampleFilterGraph, MissingOrUnusableDescriptionsGiveAnIdleGraph)
{
    auto good = audio(AV_SAMPLE_FMT_S16, 44100, 2, 0, 1, 44100);
    auto noChannels = audio(AV_SAMPLE_FMT_S16, 44100, 0);
    // Four pairs: missing source, missing target, source with no channels, target with no
    // channels. Each must give a graph that is not configured, refuses pushes and has nothing to
    // pull.
    const ZTAudioDescription *sources[] = {nullptr, good.get(), noChannels.get(), good.get()};
    const ZTAudioDescription *targets[] = {good.get(), nullptr, good.get(), noChannels.get()};
    for (int i = 0; i < 4; ++i) {
        auto graph = resampler(sources[i], targets[i]);
        EXPECT_FALSE(graph->isConfigured()) << i;
        auto block = ZTRef<ZTAudioFrame>::adopt(new ZTAudioFrame(44100, AV_SAMPLE_FMT_S16, 256, 2, 0));
        EXPECT_FALSE(graph->push(block.get())) << i;
        EXPECT_EQ(graph->pull(), nullptr) << i;
    }
}

TEST(ZTResampleFilterGraph, MatchesOnlyEqualDescriptions)
{
    // The graph's source has a 1/48000 time base while the case descriptions have none, so time
    // bases take no part in matching.
    auto source = audio(AV_SAMPLE_FMT_FLTP, 48000, 2, 0, 1, 48000);
    auto target = audio(AV_SAMPLE_FMT_S16, 44100, 2);
    auto graph = resampler(source.get(), target.get());
    // A stereo layout written out matches a description that gives only two channels. A layout of
    // front left plus back centre also has two channels but differs from stereo, so it does not
    // match.
    struct Case {
        const char *name;
        ZTRef<ZTAudioDescription> source, target;
        bool matches;
    } cases[] = {
        {"the same", audio(AV_SAMPLE_FMT_FLTP, 48000, 2), audio(AV_SAMPLE_FMT_S16, 44100, 2), true},
        {"layout given as the default", audio(AV_SAMPLE_FMT_FLTP, 48000, 2, AV_CH_LAYOUT_STEREO),
         audio(AV_SAMPLE_FMT_S16, 44100, 2), true},
        {"source rate", audio(AV_SAMPLE_FMT_FLTP, 44100, 2), audio(AV_SAMPLE_FMT_S16, 44100, 2), false},
        {"source format", audio(AV_SAMPLE_FMT_S16, 48000, 2), audio(AV_SAMPLE_FMT_S16, 44100, 2), false},
        {"source channels", audio(AV_SAMPLE_FMT_FLTP, 48000, 1), audio(AV_SAMPLE_FMT_S16, 44100, 2), false},
        {"source layout", audio(AV_SAMPLE_FMT_FLTP, 48000, 2, AV_CH_LAYOUT_2_1 & ~AV_CH_FRONT_RIGHT),
         audio(AV_SAMPLE_FMT_S16, 44100, 2), false},
        {"target rate", audio(AV_SAMPLE_FMT_FLTP, 48000, 2), audio(AV_SAMPLE_FMT_S16, 48000, 2), false},
        {"target channels", audio(AV_SAMPLE_FMT_FLTP, 48000, 2), audio(AV_SAMPLE_FMT_S16, 44100, 6), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(graph->matches(c.source.get(), c.target.get()), c.matches) << c.name;
    // A null description on either side never matches.
    EXPECT_FALSE(graph->matches(nullptr, target.get()));
    EXPECT_FALSE(graph->matches(source.get(), nullptr));
}
