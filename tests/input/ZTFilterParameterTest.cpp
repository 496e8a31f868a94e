/*
 * Tests the text that each filter parameter renders, the source arguments of ZTBufferSrcParameter,
 * and ZTFilterEscaping. The escaping tests run rendered text back through FFmpeg's own
 * av_get_token, first at the graph level and then at the option level, and check that the original
 * value comes back. Helpers build video and audio descriptions, each returned with one reference
 * for the caller to release. Other tests check that buffer sources keep copies of descriptions and
 * hold their own reference to a hardware device buffer.
 */
#include "FilterTestSupport.h"

#include "ZTAFormatParameter.h"
#include "ZTAudioDescription.h"
#include "ZTBufferSrcParameter.h"
#include "ZTFilterEscaping.h"
#include "ZTFilterGraph.h"
#include "ZTFlipHFilterParameter.h"
#include "ZTFlipVFilterParameter.h"
#include "ZTPadParameter.h"
#include "ZTRef.h"
#include "ZTRotateFilterParameter.h"
#include "ZTScaleParameter.h"
#include "ZTSubtitleParameter.h"
#include "ZTVideoDescription.h"

#include <functional>
#include <memory>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/buffer.h>
}

namespace {
using ParameterFactory = std::function<ZTFilterParameter *()>;

ZTVideoDescription *videoDescription(int width, int height, int format, int tbNum, int tbDen, int sarNum, int sarDen)
{
    auto *video = new ZTVideoDescription();
    video->setWidth(width);
    video->setHeight(height);
    video->setFormat(format);
    video->setTimeBase(tbNum, tbDen);
    video->setSampleAspectRatio(sarNum, sarDen);
    return video;
}

ZTAudioDescription *audioDescription(int format, int rate, int channels, uint64_t layout, int tbNum, int tbDen)
{
    auto *audio = new ZTAudioDescription();
    audio->setFormat(format);
    audio->setSampleRate(rate);
    audio->setChannels(channels);
    audio->setChannelLayout(layout);
    audio->setTimeBase(tbNum, tbDen);
    return audio;
}

// What FFmpeg makes of a filter's argument text: first the graph parser's
// unescaping, then the option parser's; also what the option parser leaves.
struct Unescaped {
    std::string value;
    std::string rest;
    bool graphConsumedAll;
};

// av_get_token with "[],;" splits on the graph parser's separators and removes its quoting. The
// result is split again on ":" as the option parser would. `rest` is what follows the first option
// value, such as ":si=0". graphConsumedAll is true only if no text was left after the graph-level
// token.
Unescaped unescapeTwice(const std::string &arguments)
{
    const char *graphCursor = arguments.c_str();
    char *graphLevel = av_get_token(&graphCursor, "[],;");
    const char *optionCursor = graphLevel;
    char *optionLevel = av_get_token(&optionCursor, ":");
    // Both tokens are copied into std::string before av_free, since av_get_token returns memory
    // the caller must free.
    Unescaped result{optionLevel, optionCursor, *graphCursor == '\0'};
    av_free(optionLevel);
    av_free(graphLevel);
    return result;
}
}

TEST(ZTFilterParameter, RendersEachFilterText)
{
    struct Case {
        ParameterFactory make;
        const char *name;
        int32_t kind;
        const char *text;
    } cases[] = {
        {[] { return new ZTScaleParameter(1280, 720, 0); }, "scale", 0, "scale=1280:720,format=0"},
        {[] { return new ZTScaleParameter(640, 360, AV_PIX_FMT_NV12); }, "scale", 0, "scale=640:360,format=23"},
        {[] { return new ZTAFormatParameter(AV_SAMPLE_FMT_S16, 44100, AV_CH_LAYOUT_STEREO); }, "format", 1,
         "aformat=sample_fmts=s16:channel_layouts=stereo:sample_rates=44100"},
        {[] { return new ZTAFormatParameter(AV_SAMPLE_FMT_FLTP, 48000, AV_CH_LAYOUT_5POINT1_BACK); }, "format", 1,
         "aformat=sample_fmts=fltp:channel_layouts=5.1:sample_rates=48000"},
        {[] { return new ZTSubtitleParameter("/media/movie.mkv", 0); }, "subtitles", 2,
         "subtitles=\\'/media/movie.mkv\\':si=0"},
        {[] { return new ZTSubtitleParameter("./subtitles/a.srt", 2); }, "subtitles", 2,
         "subtitles=\\'./subtitles/a.srt\\':si=2"},
        {[] { return new ZTRotateFilterParameter(90, 720, 1280); }, "rotate", 3, "rotate=90*PI/180:ow=720:oh=1280"},
        {[] { return new ZTRotateFilterParameter(180, 0, 0); }, "rotate", 3, "rotate=180*PI/180"},
        {[] { return new ZTRotateFilterParameter(270, 720, 0); }, "rotate", 3, "rotate=270*PI/180"},
        {[] { return new ZTPadParameter(1280, 720, 0, 0); }, "pad", 4, "pad=1280:720:0:0:black"},
        {[] { return new ZTPadParameter(640, 480, 0, 60); }, "pad", 4, "pad=640:480:0:60:black"},
        {[] { return new ZTFlipHFilterParameter(); }, "hflip", 5, "hflip"},
        {[] { return new ZTFlipVFilterParameter(); }, "vflip", 6, "vflip"},
    };
    for (const Case &c : cases) {
        auto parameter = ZTRef<ZTFilterParameter>::adopt(c.make());
        EXPECT_STREQ(parameter->name(), c.name);
        EXPECT_EQ(parameter->kind(), c.kind) << c.text;
        EXPECT_STREQ(parameter->description(), c.text);
    }
}

TEST(ZTFilterParameter, ChainTextJoinsTheFiltersInOrder)
{
    struct Case {
        std::vector<ParameterFactory> chain;
        const char *text;
    } cases[] = {
        {{[] { return new ZTRotateFilterParameter(90, 720, 1280); }, [] { return new ZTFlipHFilterParameter(); }},
         "rotate=90*PI/180:ow=720:oh=1280,hflip"},
        {{[] { return new ZTFlipVFilterParameter(); }}, "vflip"},
        {{[] { return new ZTScaleParameter(960, 720, 0); }, [] { return new ZTPadParameter(1280, 720, 160, 0); }},
         "scale=960:720,format=0,pad=1280:720:160:0:black"},
    };
    for (const Case &c : cases) {
        // The custom deleter releases the helper's reference once the buffer source has made its
        // own copy.
        std::unique_ptr<ZTVideoDescription, void (*)(ZTVideoDescription *)> video(
            videoDescription(1280, 720, AV_PIX_FMT_YUV420P, 1, 25, 1, 1), [](ZTVideoDescription *v) { v->release(); });
        auto graph = ZTRef<ZTFilterGraph>::adopt(new ZTFilterGraph(new ZTBufferSrcParameter(video.get(), nullptr)));
        for (const ParameterFactory &make : c.chain) {
            auto parameter = ZTRef<ZTFilterParameter>::adopt(make());
            graph->addParameter(parameter.get());
        }
        testing::internal::CaptureStdout();
        EXPECT_TRUE(graph->configure()) << c.text;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(graph->description(), c.text);
        // configure prints exactly one line on success: the joined chain text.
        EXPECT_EQ(printed, std::string("m_filter_descr = ") + c.text + "\n");
    }
}

TEST(ZTBufferSrcParameter, RendersSourceArguments)
{
    struct Case {
        ZTVideoDescription *video;
        ZTAudioDescription *audio;
        bool isAudio;
        const char *arguments;
    } cases[] = {
        {videoDescription(1280, 720, 0, 1, 25, 1, 1), nullptr, false,
         "video_size=1280x720:pix_fmt=0:time_base=1/25:pixel_aspect=1/1"},
        {videoDescription(720, 576, AV_PIX_FMT_NV12, 1, 90000, 64, 45), nullptr, false,
         "video_size=720x576:pix_fmt=23:time_base=1/90000:pixel_aspect=64/45"},
        {nullptr, audioDescription(AV_SAMPLE_FMT_FLTP, 48000, 2, 0, 1, 48000), true,
         "time_base=1/48000:sample_rate=48000:sample_fmt=fltp:channel_layout=0x3"},
        {nullptr, audioDescription(AV_SAMPLE_FMT_S16, 44100, 6, AV_CH_LAYOUT_5POINT1_BACK, 1, 44100), true,
         "time_base=1/44100:sample_rate=44100:sample_fmt=s16:channel_layout=0x3f"},
        // Without a complete time base the source takes 1/sample rate.
        {nullptr, audioDescription(AV_SAMPLE_FMT_S16, 22050, 1, 0, 0, 0), true,
         "sample_rate=22050:sample_fmt=s16:channel_layout=0x4"},
        {nullptr, audioDescription(AV_SAMPLE_FMT_S16, 22050, 1, 0, 1, 0), true,
         "sample_rate=22050:sample_fmt=s16:channel_layout=0x4"},
        // Video wins when both are given; nothing at all renders nothing.
        {videoDescription(320, 240, 0, 1, 30, 0, 1), audioDescription(AV_SAMPLE_FMT_S16, 8000, 1, 0, 1, 8000), false,
         "video_size=320x240:pix_fmt=0:time_base=1/30:pixel_aspect=0/1"},
        {nullptr, nullptr, true, ""},
    };
    for (const Case &c : cases) {
        auto parameter = ZTRef<ZTBufferSrcParameter>::adopt(new ZTBufferSrcParameter(c.video, c.audio));
        EXPECT_EQ(parameter->isAudio(), c.isAudio) << c.arguments;
        EXPECT_STREQ(parameter->arguments(), c.arguments);
        // Copies are kept: the caller's descriptions stay the caller's.
        if (c.video) {
            EXPECT_NE(parameter->videoDescription(), c.video);
            // The cases array holds the helpers' new objects, so each is released here after the
            // test checks that the parameter keeps a different object.
            c.video->release();
        }
        if (c.audio) {
            EXPECT_NE(parameter->audioDescription(), c.audio);
            c.audio->release();
        }
    }
}

TEST(ZTBufferSrcParameter, EmptyParameterTakesAVideoDescriptionLater)
{
    auto parameter = ZTRef<ZTBufferSrcParameter>::adopt(new ZTBufferSrcParameter());
    // isAudio is true whenever there is no video description, even with no audio description
    // either.
    EXPECT_TRUE(parameter->isAudio());
    EXPECT_EQ(parameter->hardwareDevice(), nullptr);
    auto video = ZTRef<ZTVideoDescription>::adopt(videoDescription(640, 360, 0, 1, 25, 1, 1));
    parameter->setVideoDescription(video.get());
    EXPECT_FALSE(parameter->isAudio());
    // Changing the width after the set does not reach the parameter; its arguments still say
    // 640x360.
    video->setWidth(1); // the parameter holds its own copy
    EXPECT_STREQ(parameter->arguments(), "video_size=640x360:pix_fmt=0:time_base=1/25:pixel_aspect=1/1");
    parameter->setVideoDescription(nullptr);
    EXPECT_TRUE(parameter->isAudio());
}

TEST(ZTBufferSrcParameter, HoldsItsOwnReferenceToTheHardwareDevice)
{
    AVBufferRef *device = av_buffer_allocz(64);
    ASSERT_NE(device, nullptr);
    {
        auto parameter = ZTRef<ZTBufferSrcParameter>::adopt(new ZTBufferSrcParameter());
        parameter->setHardwareDevice(device);
        ASSERT_NE(parameter->hardwareDevice(), nullptr);
        EXPECT_EQ(parameter->hardwareDevice()->data, device->data);
        // av_buffer_allocz starts the count at 1. The parameter's own reference raises it to 2.
        EXPECT_EQ(av_buffer_get_ref_count(device), 2);
        // Setting the same buffer again releases the old reference and takes a new one, so the
        // count stays at 2.
        parameter->setHardwareDevice(device); // replacing drops the earlier reference
        EXPECT_EQ(av_buffer_get_ref_count(device), 2);
        parameter->setHardwareDevice(nullptr);
        EXPECT_EQ(parameter->hardwareDevice(), nullptr);
        EXPECT_EQ(av_buffer_get_ref_count(device), 1);
        parameter->setHardwareDevice(device);
    }
    // Destroying the parameter released the reference it took at the last set. Only the test's
    // reference remains, and it is freed next.
    EXPECT_EQ(av_buffer_get_ref_count(device), 1);
    av_buffer_unref(&device);
}

// Paths that the graph and option parsers would otherwise act upon; each
// must come out of FFmpeg's two unescaping steps exactly as it went in.
TEST(ZTFilterEscaping, EveryPathSurvivesBothParsingLevels)
{
    // The paths include quotes, separators, backslashes, format specifiers, control characters,
    // non-ASCII text, an injected filter chain, a fake ":si=" option and an empty path.
    const std::string paths[] = {
        "/plain/path.srt",
        "C:\\Users\\me\\Movies\\a.srt",
        "C:/subs/a.srt",
        "/it's/o'clock''.srt",
        "'",
        "''",
        "/a,b;c[d]e.srt",
        "/back\\slash\\",
        "\\\\server\\share\\x.ass",
        "/100% sure %d %s.srt",
        " leading and trailing blanks ",
        "/tab\there\nnewline.srt",
        "/ünïcødé/字幕.srt",
        "/x',drawbox=c=red:t=fill[out];[in]null[",
        "/a:si=3",
        "/a\\':b",
        "",
    };
    for (const std::string &path : paths) {
        for (int streamIndex : {0, 4}) {
            auto parameter = ZTRef<ZTSubtitleParameter>::adopt(new ZTSubtitleParameter(path.c_str(), streamIndex));
            const std::string text = parameter->description();
            ASSERT_EQ(text.rfind("subtitles=", 0), 0u) << text;
            const Unescaped unescaped = unescapeTwice(text.substr(strlen("subtitles=")));
            EXPECT_TRUE(unescaped.graphConsumedAll) << text;
            EXPECT_EQ(unescaped.value, path) << text;
            // The stream index must stay a separate option after unescaping and not be absorbed
            // into the path.
            EXPECT_EQ(unescaped.rest, streamIndex ? ":si=4" : ":si=0") << text;
        }
    }
}

TEST(ZTFilterEscaping, GraphLevelProtectsBlanksAtTheEnds)
{
    // av_get_token trims unescaped leading and trailing whitespace, so escapeForGraph must protect
    // blanks at the ends as well as the separators.
    for (const std::string text : {" a", "a ", "\t", " [x], ;y\\ "}) {
        const std::string escaped = ZTFilterEscaping::escapeForGraph(text);
        const char *cursor = escaped.c_str();
        char *token = av_get_token(&cursor, "[],;");
        EXPECT_EQ(std::string(token), text) << escaped;
        EXPECT_EQ(*cursor, '\0') << escaped;
        av_free(token);
    }
    // A single quote inside a quoted value is written as: close the quotes, escape the quote,
    // reopen the quotes. So it's becomes 'it'\''s'.
    EXPECT_EQ(ZTFilterEscaping::quoteOptionValue("it's"), "'it'\\''s'");
}

TEST(ZTSubtitleParameter, TextThatWouldNotFitIsEmptyRatherThanCut)
{
    // 200 quotes grow eightfold; a 600-byte path does not fit the path buffer.
    const std::string manyQuotes(200, '\'');
    const std::string longPath = "/" + std::string(600, 'a');
    const std::string fits = "/" + std::string(400, 'b');
    // Both texts are too long, so each renders as an empty description rather than a cut-short
    // one.
    for (const std::string &path : {manyQuotes, longPath}) {
        auto parameter = ZTRef<ZTSubtitleParameter>::adopt(new ZTSubtitleParameter(path.c_str(), 0));
        EXPECT_STREQ(parameter->description(), "") << path.size();
    }
    auto parameter = ZTRef<ZTSubtitleParameter>::adopt(new ZTSubtitleParameter(fits.c_str(), 1));
    // A 401-character plain path still fits. It appears unchanged between the escaped quotes, and
    // path() returns it whole.
    EXPECT_EQ(std::string(parameter->description()), "subtitles=\\'" + fits + "\\':si=1");
    EXPECT_EQ(std::string(parameter->path()), fits);
}
