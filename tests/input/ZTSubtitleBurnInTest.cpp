/*
 * Burns subtitle files into a decoded test picture through a filter graph and checks the result.
 * The fixture decodes one picture and keeps a temporary folder into which subtitle files are
 * copied under awkward names. burnIn builds a graph from the picture's description plus a subtitle
 * parameter and configures it. It then reads the subtitles filter's options back from the
 * configured FFmpeg graph, pushes one frame and keeps a clone of what comes out. changedPixels
 * compares luma over a band of rows to find where text was drawn.
 */
#include "FilterTestSupport.h"
#include "TestFixtures.h"

#include "ZTBufferSrcParameter.h"
#include "ZTFilterGraph.h"
#include "ZTRef.h"
#include "ZTSubtitleParameter.h"
#include "ZTVideoFrame.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

extern "C" {
#include <libavutil/opt.h>
}

using namespace filtertest;

namespace {
// Collects what one burn-in run showed; every field after configured stays at its default when
// configuration fails.
struct BurnIn {
    bool configured = false;
    std::multiset<std::string> filters;
    std::string filename; // as the subtitles filter holds it
    // Stays -1 until a subtitles filter is found and its stream_index is read.
    int64_t streamIndex = -1;
    ZTAVFramePtr output;
};

// Burns the subtitles of path into a copy of picture.
BurnIn burnIn(const AVFrame *picture, AVRational timeBase, const std::string &path, int streamIndex)
{
    BurnIn result;
    // The picture is deep-copied so the fixture's own frame stays untouched for the later
    // comparison.
    auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(deepCopy(picture), &timeBase));
    auto graph =
        ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(new ZTBufferSrcParameter(frame->videoDescription(), nullptr)));
    auto subtitles = ZTRef<ZTSubtitleParameter>::adopt(new ZTSubtitleParameter(path.c_str(), streamIndex));
    graph->addParameter(subtitles.get());
    testing::internal::CaptureStdout();
    result.configured = graph->configure();
    testing::internal::GetCapturedStdout();
    if (!result.configured)
        return result;
    // Filter names go into a multiset so that repeats are counted. The subtitles filter's filename
    // and stream_index are read back as FFmpeg holds them after parsing.
    const AVFilterGraph *configured = graph->avFilterGraph();
    for (unsigned i = 0; i < configured->nb_filters; ++i) {
        AVFilterContext *filter = configured->filters[i];
        result.filters.insert(filter->filter->name);
        if (std::string(filter->filter->name) == "subtitles") {
            uint8_t *value = nullptr;
            EXPECT_GE(av_opt_get(filter->priv, "filename", 0, &value), 0);
            // av_opt_get hands back an allocated string, which is freed with av_free once it has
            // been copied.
            result.filename = value ? reinterpret_cast<char *>(value) : "";
            av_free(value);
            EXPECT_GE(av_opt_get_int(filter->priv, "stream_index", 0, &result.streamIndex), 0);
        }
    }
    EXPECT_TRUE(graph->push(frame.get()));
    auto filtered = ZTRef<ZTFrame>::adopt(graph->pull());
    EXPECT_TRUE(filtered);
    // The frame is cloned so the picture outlives the graph and frame released when this function
    // returns.
    if (filtered)
        result.output.reset(av_frame_clone(filtered->avFrame()));
    return result;
}

// Luma samples of rows [top, bottom) that differ clearly between a and b.
int changedPixels(const AVFrame *a, const AVFrame *b, int top, int bottom)
{
    // A luma difference above 40 counts as changed. b must be at least as wide as a, which the
    // caller checks before comparing.
    int changed = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a->width; ++x)
            changed += std::abs(lumaAt(a, x, y) - lumaAt(b, x, y)) > 40;
    return changed;
}

// Only the source, the subtitles filter, the sink and the conversions
// FFmpeg inserts by itself may be in the graph.
void expectOnlySubtitleFilters(const std::multiset<std::string> &filters)
{
    // Exactly one source, one subtitles filter and one sink are allowed. Any name other than these
    // and the automatic scale or format conversions means the file name added filters of its own.
    EXPECT_EQ(filters.count("buffer"), 1u);
    EXPECT_EQ(filters.count("subtitles"), 1u);
    EXPECT_EQ(filters.count("buffersink"), 1u);
    for (const std::string &name : filters)
        EXPECT_TRUE(name == "buffer" || name == "subtitles" || name == "buffersink" || name == "scale"
                    || name == "format")
            << "unexpected filter " << name;
}

class ZTSubtitleBurnIn : public testing::Test {
protected:
    void SetUp() override
    {
        // Only one picture is decoded; the test stops here if it is missing or if the temporary
        // folder could not be made.
        m_clip = decodeVideo(fixturePathUtf8("filters_clip_1s.mp4"), 1);
        ASSERT_EQ(m_clip.pictures.size(), 1u);
        ASSERT_TRUE(m_folder.isValid());
    }

    std::string copyTo(const QString &fixture, const std::string &name)
    {
        // Each fixture is copied under the given name, so the name itself, not the file's content,
        // is what the cases vary.
        const QString target = m_folder.path() + "/" + QString::fromUtf8(name.c_str());
        EXPECT_TRUE(QFile::copy(fixturePath(fixture), target)) << name;
        return target.toUtf8().toStdString();
    }

    const AVFrame *picture() const { return m_clip.pictures[0].get(); }

    DecodedVideo m_clip;
    QTemporaryDir m_folder;
};
}

TEST_F(ZTSubtitleBurnIn, AnyFileNameReachesTheFilterUnchanged)
{
    // The names carry quotes, colons, commas, semicolons, brackets, backslashes, percent signs,
    // edge spaces, non-ASCII text and whole filter chains. Each must reach the filter byte for
    // byte and add no filter.
    struct Case {
        const char *fixture;
        std::string name;
    } cases[] = {
        {"filters_bottom.srt", "quote'name.srt"},
        {"filters_bottom.srt", "colon:name.srt"},
        {"filters_bottom.srt", "comma,name.srt"},
        {"filters_bottom.srt", "semi;colon.srt"},
        {"filters_bottom.srt", "[brackets].srt"},
        {"filters_bottom.srt", "back\\slash\\.srt"},
        {"filters_bottom.srt", "100% %d %s.srt"},
        {"filters_bottom.srt", " spaces in name .srt "},
        {"filters_bottom.srt", "ünïcødé 字幕.srt"},
        {"filters_bottom.srt", "x',drawbox=c=red:t=fill[out];[in]null["},
        {"filters_bottom.srt", "a\\':si=1,vflip;[x]'"},
        {"filters_bottom.ass", "styled 'ass' [1],;:%.ass"},
        {"filters_bottom.ass", "x',drawbox=c=red:t=fill[out];[in]null[.ass"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = copyTo(c.fixture, c.name);
        const BurnIn result = burnIn(picture(), m_clip.timeBase, path, 0);
        EXPECT_TRUE(result.configured);
        expectOnlySubtitleFilters(result.filters);
        EXPECT_EQ(result.filename, path);
        EXPECT_EQ(result.streamIndex, 0);
        // Without a frame of the original width, changedPixels could read past a row, so the case
        // stops.
        if (!result.output || result.output->width != picture()->width) {
            ADD_FAILURE() << "no picture of the right size came out";
            continue;
        }
        // The text sits at the bottom; the upper half is left as it was.
        EXPECT_EQ(changedPixels(picture(), result.output.get(), 0, 120), 0);
        EXPECT_GT(changedPixels(picture(), result.output.get(), 160, 240), 150);
    }
}

TEST_F(ZTSubtitleBurnIn, StreamIndexSelectsTheEmbeddedSubtitleStream)
{
    // The same container file is used for every index; only stream_index changes between runs.
    const std::string path = fixturePathUtf8("filters_two_subtitles.mkv");
    // The first stream is drawn at the bottom, the second at the top.
    struct Case {
        int streamIndex;
        bool topChanged;
        bool bottomChanged;
    } cases[] = {{0, false, true}, {1, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.streamIndex);
        const BurnIn result = burnIn(picture(), m_clip.timeBase, path, c.streamIndex);
        ASSERT_TRUE(result.configured);
        EXPECT_EQ(result.streamIndex, c.streamIndex);
        EXPECT_EQ(result.filename, path);
        ASSERT_TRUE(result.output);
        // A band counts as drawn on when more than 150 of its luma samples changed.
        EXPECT_EQ(changedPixels(picture(), result.output.get(), 0, 80) > 150, c.topChanged);
        EXPECT_EQ(changedPixels(picture(), result.output.get(), 160, 240) > 150, c.bottomChanged);
    }
    // A stream the file does not have fails like a missing file.
    EXPECT_FALSE(burnIn(picture(), m_clip.timeBase, path, 2).configured);
}

TEST_F(ZTSubtitleBurnIn, MissingFileDoesNotConfigure)
{
    const std::string present = copyTo("filters_bottom.srt", "present.srt");
    // One path names a file that was never made, next to a real one. The other contains filter
    // syntax and also does not exist. Neither may configure.
    for (const std::string &path : {present + ".gone", m_folder.path().toStdString() + "/gone',hflip[x];[x]null.srt"}) {
        const BurnIn result = burnIn(picture(), m_clip.timeBase, path, 0);
        EXPECT_FALSE(result.configured) << path;
    }
}
