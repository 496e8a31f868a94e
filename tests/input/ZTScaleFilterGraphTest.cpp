/*
 * Checks the video scaling graph. One helper builds descriptions with a fixed 1/25 time base, and
 * another configures a graph with stdout captured and returns its filter text. The static place
 * computes where the source picture sits inside the target by display shape. configure turns that
 * into a scale, format and pad chain, and push and pull carry real frames through it. Further
 * tests cover sizes without area, a graph built from a shared source parameter and its reference
 * counting, and which description pairs match.
 */
#include "FilterTestSupport.h"

#include "ZTBufferSrcParameter.h"
#include "ZTFilterGraph.h"
#include "ZTRef.h"
#include "ZTScaleFilterGraph.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

using namespace filtertest;

namespace {
// The aspect ratio is passed through as given; the placement cases show that 0/0 is taken as
// square pixels.
ZTRef<ZTVideoDescription> video(int width, int height, int sarNum = 0, int sarDen = 0, int format = AV_PIX_FMT_YUV420P)
{
    auto description = ZTRef<ZTVideoDescription>::adopt(new ZTVideoDescription());
    description->setWidth(width);
    description->setHeight(height);
    description->setSampleAspectRatio(sarNum, sarDen);
    description->setFormat(format);
    description->setTimeBase(1, 25);
    return description;
}

// configure may print, so stdout is captured and dropped; an empty string comes back when no
// filter graph was made.
std::string configuredText(ZTScaleFilterGraph *graph, ZTBufferSrcParameter *source, bool *configured)
{
    testing::internal::CaptureStdout();
    *configured = graph->configure(source);
    testing::internal::GetCapturedStdout();
    return graph->filterGraph() ? graph->filterGraph()->description() : "";
}
}

TEST(ZTScaleFilterGraph, PlacesThePictureByItsDisplayShape)
{
    // The expected placement is width, height, x and y in target pixels, with the picture centred
    // and the rest of the target left as bars.
    struct Case {
        int sw, sh, sarNum, sarDen; // source
        int tw, th, tarNum, tarDen; // target
        ZTScaleFilterGraph::Placement expected;
    } cases[] = {
        {1920, 1080, 0, 0, 640, 480, 0, 0, {640, 360, 0, 60}},   // wider: bars above and below
        {640, 480, 0, 0, 1280, 720, 0, 0, {960, 720, 160, 0}},   // narrower: bars at the sides
        {1280, 720, 1, 1, 1280, 720, 1, 1, {1280, 720, 0, 0}},   // same shape
        {720, 480, 8, 9, 1280, 720, 0, 0, {960, 720, 160, 0}},   // 4:3 from narrow pixels
        {720, 576, 64, 45, 640, 480, 0, 0, {640, 360, 0, 60}},   // 16:9 from wide pixels
        {1920, 1080, 0, 0, 720, 576, 16, 15, {720, 432, 0, 72}}, // into a target with wide pixels
        {1080, 1920, 0, 0, 1280, 720, 0, 0, {405, 720, 437, 0}}, // portrait into landscape
        {100, 100, 1, 0, 200, 100, 0, 1, {100, 100, 50, 0}},     // unusable ratios count as square
    };
    for (const Case &c : cases) {
        auto source = video(c.sw, c.sh, c.sarNum, c.sarDen);
        auto target = video(c.tw, c.th, c.tarNum, c.tarDen);
        // Starting every field at -1 shows that place really writes each one.
        ZTScaleFilterGraph::Placement placement{-1, -1, -1, -1};
        ASSERT_TRUE(ZTScaleFilterGraph::place(*source, *target, &placement));
        EXPECT_EQ(placement.width, c.expected.width) << c.sw << "x" << c.sh << " into " << c.tw << "x" << c.th;
        EXPECT_EQ(placement.height, c.expected.height) << c.sw << "x" << c.sh << " into " << c.tw << "x" << c.th;
        EXPECT_EQ(placement.x, c.expected.x) << c.sw << "x" << c.sh << " into " << c.tw << "x" << c.th;
        EXPECT_EQ(placement.y, c.expected.y) << c.sw << "x" << c.sh << " into " << c.tw << "x" << c.th;
    }
}

TEST(ZTScaleFilterGraph, SizesWithoutAreaAreRefused)
{
    // Each row is source width, source height, target width, target height. One side at zero or
    // below is enough for place to fail and for configure to leave a graph that refuses pushes and
    // gives nothing to pull.
    const int sizes[][4] = {{0, 240, 640, 480}, {320, 0, 640, 480}, {320, 240, 0, 480}, {320, 240, 640, -2}};
    for (const auto &size : sizes) {
        auto source = video(size[0], size[1]);
        auto target = video(size[2], size[3]);
        ZTScaleFilterGraph::Placement placement{};
        EXPECT_FALSE(ZTScaleFilterGraph::place(*source, *target, &placement));
        auto graph = ZTRef<ZTScaleFilterGraph>::adopt(new ZTScaleFilterGraph(source.get(), target.get(), 0));
        bool configured = true;
        configuredText(graph.get(), nullptr, &configured);
        EXPECT_FALSE(configured);
        EXPECT_FALSE(graph->push(nullptr));
        EXPECT_EQ(graph->pull(), nullptr);
    }
}

// Real pictures through the graph: the picture is scaled into place and the
// bars around it are black.
TEST(ZTScaleFilterGraph, LetterboxesRealPictures)
{
    // 320x240 with square pixels is 4:3, so in 640x360 it becomes 480x360 at x = 80. 320x180 is
    // 16:9, so in 320x240 it keeps its size with (240-180)/2 = 30 rows of bar above.
    struct Case {
        int sw, sh, tw, th;
        const char *text;
        Rect picture;
    } cases[] = {
        {320, 240, 640, 360, "scale=480:360,format=0,pad=640:360:80:0:black", {80, 0, 480, 360}},
        {320, 180, 320, 240, "scale=320:180,format=0,pad=320:240:0:30:black", {0, 30, 320, 180}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        auto source = video(c.sw, c.sh, 1, 1);
        auto target = video(c.tw, c.th);
        // The third constructor argument is kept and read back by flag().
        auto graph = ZTRef<ZTScaleFilterGraph>::adopt(new ZTScaleFilterGraph(source.get(), target.get(), 1));
        EXPECT_EQ(graph->flag(), 1);
        bool configured = false;
        EXPECT_EQ(configuredText(graph.get(), nullptr, &configured), c.text);
        ASSERT_TRUE(configured);

        const AVRational timeBase{1, 25};
        // The output must keep pts 3 and the 1/25 time base, and show luma near 200 inside the
        // placed rectangle.
        auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(makePicture(c.sw, c.sh, 200, {}, 0, 3), &timeBase));
        ASSERT_TRUE(graph->push(frame.get()));
        auto output = ZTRef<ZTFrame>::adopt(graph->pull());
        ASSERT_TRUE(output);
        const AVFrame *data = output->avFrame();
        ASSERT_EQ(data->width, c.tw);
        ASSERT_EQ(data->height, c.th);
        EXPECT_EQ(output->pts(), 3);
        EXPECT_EQ(output->description()->timeBaseDen(), 25);
        const Rect &p = c.picture;
        int wrong = 0;
        for (int y = 0; y < c.th; ++y) {
            for (int x = 0; x < c.tw; ++x) {
                const bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
                const int luma = lumaAt(data, x, y);
                // Inside the rectangle luma may differ from 200 by at most 2 after scaling;
                // outside it may not exceed 16, the black level of limited-range luma. Each
                // failing pixel adds one to wrong.
                wrong += inside ? std::abs(luma - 200) > 2 : luma > 16;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ZTScaleFilterGraph, UsesTheGivenSourceParameter)
{
    auto source = video(320, 240, 1, 1);
    auto target = video(640, 360);
    auto parameter = ZTRef<ZTBufferSrcParameter>::adopt(new ZTBufferSrcParameter(source.get(), nullptr));
    // This constructor takes the shared parameter in place of a source description; matches still
    // compares against the description the parameter carries.
    auto graph = ZTRef<ZTScaleFilterGraph>::adopt(new ZTScaleFilterGraph(parameter.get(), target.get()));
    EXPECT_TRUE(graph->matches(source.get(), target.get()));
    bool configured = false;
    configuredText(graph.get(), parameter.get(), &configured);
    ASSERT_TRUE(configured);
    EXPECT_EQ(graph->filterGraph()->sourceParameter(), parameter.get());
    // Two references are expected, the test's and the graph's; resetting the graph must bring the
    // count back to one.
    EXPECT_EQ(parameter->retainCount(), 2) << "the graph holds its own reference";
    graph.reset();
    EXPECT_EQ(parameter->retainCount(), 1);

    // Without a video description there is nothing to scale from.
    auto audioOnly = ZTRef<ZTBufferSrcParameter>::adopt(new ZTBufferSrcParameter());
    // A parameter built with no arguments has no video description, so both matching and
    // configuring fail.
    auto empty = ZTRef<ZTScaleFilterGraph>::adopt(new ZTScaleFilterGraph(audioOnly.get(), target.get()));
    EXPECT_FALSE(empty->matches(source.get(), target.get()));
    configuredText(empty.get(), nullptr, &configured);
    EXPECT_FALSE(configured);
    const ZTBufferSrcParameter *noSource = nullptr;
    // A null parameter with a null target gives a graph that matches nothing.
    auto none = ZTRef<ZTScaleFilterGraph>::adopt(new ZTScaleFilterGraph(noSource, nullptr));
    EXPECT_FALSE(none->matches(source.get(), target.get()));
}

TEST(ZTScaleFilterGraph, MatchesOnlyEqualDescriptions)
{
    auto source = video(1920, 1080, 1, 1);
    auto target = video(1280, 720, 0, 1, AV_PIX_FMT_YUV420P);
    auto graph = ZTRef<ZTScaleFilterGraph>::adopt(new ZTScaleFilterGraph(source.get(), target.get(), 0));
    // 0/1 and 2/2 both count as 1:1, so either spelling of a square aspect still matches. Any
    // change in size, aspect or pixel format on either side does not match.
    struct Case {
        const char *name;
        ZTRef<ZTVideoDescription> source, target;
        bool matches;
    } cases[] = {
        {"the same", video(1920, 1080, 1, 1), video(1280, 720), true},
        {"square aspect written differently", video(1920, 1080, 0, 1), video(1280, 720, 2, 2), true},
        {"source width", video(1280, 1080, 1, 1), video(1280, 720), false},
        {"source height", video(1920, 800, 1, 1), video(1280, 720), false},
        {"source aspect", video(1920, 1080, 4, 3), video(1280, 720), false},
        {"source format", video(1920, 1080, 1, 1, AV_PIX_FMT_NV12), video(1280, 720), false},
        {"target size", video(1920, 1080, 1, 1), video(640, 360), false},
        {"target format", video(1920, 1080, 1, 1), video(1280, 720, 0, 1, AV_PIX_FMT_YUV422P), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(graph->matches(c.source.get(), c.target.get()), c.matches) << c.name;
    EXPECT_FALSE(graph->matches(nullptr, target.get()));
    EXPECT_FALSE(graph->matches(source.get(), nullptr));
}
