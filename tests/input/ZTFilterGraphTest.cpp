/*
 * Tests ZTFilterGraph end to end against FFmpeg. Each test builds a buffer source from a picture's
 * description and appends filter parameters made by factories. It then configures the graph while
 * capturing standard output, and pushes and pulls frames. The cases cover where filtered pixels
 * land, configure failures, refused frames, end of stream with rebuilding, and chains too long for
 * their text. The helpers below share the 1/25 time base and the factory pattern, so each case
 * works on fresh parameter objects.
 */
#include "FilterTestSupport.h"

#include "ZTAudioDescription.h"
#include "ZTBufferSrcParameter.h"
#include "ZTFilterGraph.h"
#include "ZTFlipHFilterParameter.h"
#include "ZTFlipVFilterParameter.h"
#include "ZTPadParameter.h"
#include "ZTRef.h"
#include "ZTRotateFilterParameter.h"
#include "ZTScaleParameter.h"
#include "ZTSubtitleParameter.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <functional>

using namespace filtertest;

namespace {
using ParameterFactory = std::function<ZTFilterParameter *()>;

// A filter FFmpeg does not have.
class UnknownFilterParameter : public ZTFilterParameter {
public:
    // Renders a filter name that FFmpeg's graph parser rejects, so configure stops at parsing, as
    // the "unknown filter" case expects.
    UnknownFilterParameter() : ZTFilterParameter("unknown", 99) {}
    const char *description() override { return render("nosuchfilter=1"); }
};

// Every frame in these tests uses 1/25, so a pts of 7 stands for 7/25 of a second.
const AVRational VideoTimeBase{1, 25};

// Draws a blank picture only to read its video description. The returned buffer source is built
// from that description, and the frame's reference is dropped when `frame` leaves scope.
ZTBufferSrcParameter *videoSource(int width, int height)
{
    AVFrame *shape = makePicture(width, height, 16);
    auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(shape, &VideoTimeBase));
    return new ZTBufferSrcParameter(frame->videoDescription(), nullptr);
}

// Factories rather than ready objects let each case make its own parameters. The graph takes its
// own reference in addParameter, so the local reference can drop at the end of each pass.
ZTRef<ZTFilterGraph> graphOf(ZTBufferSrcParameter *source, const std::vector<ParameterFactory> &chain)
{
    auto graph = ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(source));
    for (const ParameterFactory &make : chain) {
        auto parameter = ZTRef<ZTFilterParameter>::adopt(make());
        graph->addParameter(parameter.get());
    }
    return graph;
}

struct Outcome {
    bool configured;
    std::string printed;
};

// configure writes its progress and errors to standard output, such as "m_filter_descr = ..." and
// "avfilter_graph_parse_ptr err!". Capturing that output lets the tests check which step failed.
Outcome configureCapturing(ZTFilterGraph *graph)
{
    testing::internal::CaptureStdout();
    const bool configured = graph->configure();
    return {configured, testing::internal::GetCapturedStdout()};
}
}

// A bright block on a 320x240 picture lands where each chain must put it,
// and the time stamp keeps counting in the source's time base.
TEST(ZTFilterGraph, RotatesAndFlipsPictures)
{
    // Rect is x, y, width, height, so the centre is (32 + 32/2, 16 + 24/2) = (48, 28). Rotating
    // 90° sends (x, y) to (239 − y, x), giving (211, 48). Flipping that horizontally in the
    // 240-wide result gives (239 − 211, 48) = (28, 48).
    const Rect block{32, 16, 32, 24}; // centre (48, 28)
    struct Case {
        const char *name;
        std::vector<ParameterFactory> chain;
        int width, height;
        int centreX, centreY;
    } cases[] = {
        {"rotate 90", {[] { return new ZTRotateFilterParameter(90, 240, 320); }}, 240, 320, 239 - 28, 48},
        {"rotate 180", {[] { return new ZTRotateFilterParameter(180, 0, 0); }}, 320, 240, 319 - 48, 239 - 28},
        {"hflip", {[] { return new ZTFlipHFilterParameter(); }}, 320, 240, 319 - 48, 28},
        {"vflip", {[] { return new ZTFlipVFilterParameter(); }}, 320, 240, 48, 239 - 28},
        {"rotate 90 then hflip",
         {[] { return new ZTRotateFilterParameter(90, 240, 320); }, [] { return new ZTFlipHFilterParameter(); }},
         240,
         320,
         28,
         48},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The source is always 320x240. Only the filter chain changes the expected output size.
        auto graph = graphOf(videoSource(320, 240), c.chain);
        ASSERT_TRUE(configureCapturing(graph.get()).configured);
        // The checks below expect a bright block (luma above 200) and a pts of 7 on the output, in
        // line with these arguments.
        AVFrame *drawn = makePicture(320, 240, 16, block, 235, 7);
        auto input = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(drawn, &VideoTimeBase));
        ASSERT_TRUE(graph->push(input.get()));
        // After a successful push the input frame no longer holds picture data. This is also why a
        // second push of the same frame fails in a later test.
        EXPECT_EQ(input->avFrame()->buf[0], nullptr) << "the graph takes over the picture";

        auto output = ZTRef<ZTFrame>::adopt(graph->pull());
        ASSERT_TRUE(output);
        auto *picture = dynamic_cast<ZTVideoFrame *>(output.get());
        ASSERT_NE(picture, nullptr);
        const AVFrame *data = picture->avFrame();
        ASSERT_EQ(data->width, c.width);
        ASSERT_EQ(data->height, c.height);
        EXPECT_EQ(picture->videoDescription()->width(), c.width);
        EXPECT_GT(lumaAt(data, c.centreX, c.centreY), 200);
        // The block must be gone from its old place. For every case in the table, the new centre
        // is away from (48, 28).
        EXPECT_LT(lumaAt(data, 48, 28), 40) << "the block left its old place";
        EXPECT_EQ(picture->pts(), 7);
        EXPECT_EQ(picture->description()->timeBaseNum(), 1);
        EXPECT_EQ(picture->description()->timeBaseDen(), 25);
        // 7 × 1/25 s = 0.28 s, which is 280000 in microseconds.
        EXPECT_EQ(picture->presentationTime(), 280000);
        // A single pushed picture yields exactly one pulled frame.
        EXPECT_EQ(graph->pull(), nullptr) << "one picture in, one out";
    }
}

TEST(ZTFilterGraph, FailuresLeaveAnUnconfiguredGraph)
{
    struct Case {
        const char *name;
        std::function<ZTBufferSrcParameter *()> source;
        std::vector<ParameterFactory> chain;
        // Only the end of the captured text is compared, so an empty string accepts any output.
        const char *printed;   // on standard output, after the description line
        const char *errorLine; // at FFmpeg's error level
    } cases[] = {
        {"unknown filter",
         [] { return videoSource(320, 240); },
         {[] { return new UnknownFilterParameter(); }},
         "m_filter_descr = nosuchfilter=1\navfilter_graph_parse_ptr err!\n",
         nullptr},
        {"missing subtitle file",
         [] { return videoSource(320, 240); },
         {[] { return new ZTSubtitleParameter("/nonexistent/folder/none.srt", 0); }},
         "avfilter_graph_parse_ptr err!\n",
         nullptr},
        {"audio source into a video filter",
         [] {
             auto audio = ZTRef<ZTAudioDescription>::adopt(new ZTAudioDescription());
             audio->setSampleRate(44100);
             audio->setChannels(2);
             // A source with only audio settings, feeding a video-only filter, must fail at
             // parsing.
             return new ZTBufferSrcParameter(nullptr, audio.get());
         },
         {[] { return new ZTFlipHFilterParameter(); }},
         "avfilter_graph_parse_ptr err!\n",
         nullptr},
        {"empty chain",
         [] { return videoSource(320, 240); },
         {},
         "m_filter_descr = \navfilter_graph_parse_ptr err!\n",
         nullptr},
        {"pad smaller than the picture",
         [] { return videoSource(320, 240); },
         {[] { return new ZTPadParameter(160, 120, 0, 0); }},
         "avfilter_graph_config err!\n",
         nullptr},
        {"picture without a size",
         [] {
             auto video = ZTRef<ZTVideoDescription>::adopt(new ZTVideoDescription());
             video->setWidth(0);
             video->setHeight(0);
             video->setTimeBase(1, 25);
             return new ZTBufferSrcParameter(video.get(), nullptr);
         },
         {[] { return new ZTFlipHFilterParameter(); }},
         "",
         "Cannot create buffer source\n"},
        {"no description at all",
         [] { return new ZTBufferSrcParameter(); },
         {[] { return new ZTFlipHFilterParameter(); }},
         "",
         "Cannot create buffer source\n"},
        {"no source parameter",
         [] { return static_cast<ZTBufferSrcParameter *>(nullptr); },
         {[] { return new ZTFlipHFilterParameter(); }},
         "",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one case only, so the error lines checked below belong to that case.
        FFmpegErrorLog errors;
        auto graph = graphOf(c.source(), c.chain);
        const Outcome outcome = configureCapturing(graph.get());
        EXPECT_FALSE(outcome.configured);
        EXPECT_FALSE(graph->isConfigured());
        // A failed configure must not leave a half-built FFmpeg graph behind.
        EXPECT_EQ(graph->avFilterGraph(), nullptr);
        const std::string printed = outcome.printed;
        ASSERT_GE(printed.size(), strlen(c.printed));
        // On a mismatch the whole captured output is printed, to show what configure actually
        // wrote.
        EXPECT_EQ(printed.substr(printed.size() - strlen(c.printed)), c.printed) << printed;
        if (c.errorLine) {
            const auto lines = FFmpegErrorLog::at(AV_LOG_ERROR);
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.errorLine), lines.end());
        }
        // An unconfigured graph refuses frames and has nothing to give.
        auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(makePicture(320, 240, 16), &VideoTimeBase));
        EXPECT_FALSE(graph->push(frame.get()));
        EXPECT_EQ(graph->pull(), nullptr);
    }
}

TEST(ZTFilterGraph, RefusesPicturesItWasNotConfiguredFor)
{
    auto graph = graphOf(videoSource(320, 240), {[] { return new ZTFlipHFilterParameter(); }});
    ASSERT_TRUE(configureCapturing(graph.get()).configured);
    struct Case {
        int width, height;
        AVPixelFormat format;
    } refused[] = {{32, 24, AV_PIX_FMT_YUV420P}, {640, 480, AV_PIX_FMT_YUV420P}, {320, 240, AV_PIX_FMT_GRAY8}};
    for (const Case &c : refused) {
        FFmpegErrorLog errors;
        // Each refused case differs from the configured 320x240 YUV420P input in either size or
        // pixel format.
        AVFrame *data = makePicture(c.width, c.height, 16);
        if (c.format != AV_PIX_FMT_YUV420P) {
            // For the other format, the picture's buffers are dropped and reallocated in the new
            // format at the same size. An alignment of 0 lets FFmpeg choose.
            av_frame_unref(data);
            data->format = c.format;
            data->width = c.width;
            data->height = c.height;
            ASSERT_GE(av_frame_get_buffer(data, 0), 0);
        }
        auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(data, &VideoTimeBase));
        EXPECT_FALSE(graph->push(frame.get())) << c.width << "x" << c.height;
        const auto lines = FFmpegErrorLog::at(AV_LOG_ERROR);
        // The graph reports a refused frame with this fixed error line, whatever the media type.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Error while feeding the audio filtergraph\n"), lines.end());
        // A refused frame must leave nothing behind to pull.
        EXPECT_EQ(graph->pull(), nullptr);
    }
    // The graph goes on working for the pictures it was made for, and a
    // frame whose data went into the graph already is refused.
    auto good = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(makePicture(320, 240, 90), &VideoTimeBase));
    EXPECT_TRUE(graph->push(good.get()));
    // The first push took the frame's data, so pushing the same frame again is refused.
    EXPECT_FALSE(graph->push(good.get()));
    auto output = ZTRef<ZTFrame>::adopt(graph->pull());
    ASSERT_TRUE(output);
    // The picture is uniform at luma 90, so the horizontal flip leaves (5, 5) unchanged.
    EXPECT_EQ(lumaAt(output->avFrame(), 5, 5), 90);
}

TEST(ZTFilterGraph, EndOfStreamAndRebuilding)
{
    auto graph = graphOf(videoSource(320, 240), {[] { return new ZTFlipVFilterParameter(); }});
    ASSERT_TRUE(configureCapturing(graph.get()).configured);
    auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(makePicture(320, 240, 50), &VideoTimeBase));
    ASSERT_TRUE(graph->push(frame.get()));
    // A null push marks end of stream, so the one buffered frame can still be pulled before pull
    // returns null.
    ASSERT_TRUE(graph->push(nullptr));
    auto last = ZTRef<ZTFrame>::adopt(graph->pull());
    EXPECT_TRUE(last);
    EXPECT_EQ(graph->pull(), nullptr);

    // Adding a filter and configuring again builds a new graph with it.
    auto flip = ZTRef<ZTFilterParameter>::adopt(new ZTFlipHFilterParameter());
    graph->addParameter(flip.get());
    // Two references: the test's own and the one the graph took in addParameter.
    EXPECT_EQ(flip->retainCount(), 2);
    ASSERT_TRUE(configureCapturing(graph.get()).configured);
    // Reconfiguring joins all parameters in the order they were added.
    EXPECT_STREQ(graph->description(), "vflip,hflip");
    auto again = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(makePicture(320, 240, 50), &VideoTimeBase));
    EXPECT_TRUE(graph->push(again.get()));
    EXPECT_TRUE(ZTRef<ZTFrame>::adopt(graph->pull()));
    graph.reset();
    // Dropping the graph leaves only the test's reference to the parameter.
    EXPECT_EQ(flip->retainCount(), 1) << "the graph released its parameters";
}

TEST(ZTFilterGraph, RefusesAChainLongerThanItsTextBuffer)
{
    // One hundred "hflip" entries joined by commas make 5 × 100 + 99 = 599 characters.
    std::vector<ParameterFactory> chain(100, [] { return new ZTFlipHFilterParameter(); });
    auto graph = graphOf(videoSource(320, 240), chain);
    const Outcome outcome = configureCapturing(graph.get());
    EXPECT_FALSE(outcome.configured);
    // No "avfilter_graph" text appears, so configure stopped before calling FFmpeg's parser. The
    // description is left empty rather than cut short.
    EXPECT_EQ(outcome.printed.find("avfilter_graph"), std::string::npos) << "nothing was parsed";
    EXPECT_STREQ(graph->description(), "");

    // A path of 200 quotes grows too long once escaped, so the subtitle filter renders no text and
    // configure fails.
    const std::string overlong = "/" + std::string(200, '\'');
    auto subtitles = graphOf(videoSource(320, 240), {[&] { return new ZTSubtitleParameter(overlong.c_str(), 0); }});
    EXPECT_FALSE(configureCapturing(subtitles.get()).configured);
}
