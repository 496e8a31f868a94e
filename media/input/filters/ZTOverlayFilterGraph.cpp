/*
 * Lays an RGBA subtitle canvas over pictures with a two-input FFmpeg graph. The constructor builds
 * the graph once, for one picture format and one canvas size. The canvas is scaled to the picture,
 * overlaid at the top left, and the result is converted back to the picture's own format. takes
 * tells the owner whether a frame and canvas size still fit this graph. draw feeds one canvas and
 * one picture, then reads back one result.
 */
#include "ZTOverlayFilterGraph.h"

#include "ZTBufferSrcParameter.h"
#include "ZTFilterGraph.h"
#include "ZTRef.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <cstdio>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

namespace {
// The overlay's working format closest to the pictures' own, so that most
// pictures need no conversion on the way in.
const char *overlayFormat(AVPixelFormat format)
{
    // Example: a yuvj422p picture is overlaid as yuv422, an rgba one as rgb, and any format not
    // listed as yuv420.
    switch (format) {
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        return "yuv422";
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        return "yuv444";
    case AV_PIX_FMT_YUV420P10LE:
        return "yuv420p10";
    case AV_PIX_FMT_RGB24:
    case AV_PIX_FMT_BGR24:
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_BGRA:
        return "rgb";
    default:
        return "yuv420";
    }
}

AVFilterInOut *link(const char *name, AVFilterContext *context, AVFilterInOut *next)
{
    // Puts a new open end in front of next. Returns null when it cannot be allocated.
    AVFilterInOut *end = avfilter_inout_alloc();
    if (!end)
        return nullptr;
    end->name = av_strdup(name);
    end->filter_ctx = context;
    end->pad_idx = 0;
    end->next = next;
    return end;
}
}

ZTOverlayFilterGraph::ZTOverlayFilterGraph(const ZTVideoDescription *pictures, int canvasWidth, int canvasHeight)
    : m_pictures(nullptr),
      m_canvases(nullptr),
      m_sink(nullptr),
      m_width(0),
      m_height(0),
      m_format(-1),
      m_canvasWidth(canvasWidth),
      m_canvasHeight(canvasHeight),
      m_description()
{
    // Without pictures, or with a canvas size of zero or less, no graph is built. A failed
    // configure may already have set m_sink, so clearing it keeps isConfigured false.
    if (pictures && canvasWidth > 0 && canvasHeight > 0 && !configure(pictures))
        m_sink = nullptr;
}

ZTOverlayFilterGraph::~ZTOverlayFilterGraph() = default;

bool ZTOverlayFilterGraph::configure(const ZTVideoDescription *pictures)
{
    m_width = pictures->width();
    m_height = pictures->height();
    m_format = pictures->format();
    auto source = ZTRef<ZTBufferSrcParameter>::adopt(new ZTBufferSrcParameter(pictures, nullptr));
    // A missing or non-positive time base falls back to 1/1000000 for the canvas source.
    const int timeBaseNum = pictures->timeBaseNum() > 0 ? pictures->timeBaseNum() : 1;
    const int timeBaseDen = pictures->timeBaseDen() > 0 ? pictures->timeBaseDen() : 1000000;
    char canvasArguments[256];
    // The canvas source is given RGBA's numeric format value and square pixels.
    std::snprintf(canvasArguments, sizeof canvasArguments,
                  "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=1/1", m_canvasWidth, m_canvasHeight,
                  AV_PIX_FMT_RGBA, timeBaseNum, timeBaseDen);
    // Numbers and FFmpeg's own format names only: nothing from outside the
    // program reaches this text. The pictures leave in the format they came
    // in, which is what the renderer and the rest of the path expect.
    const char *pictureFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(m_format));
    if (!pictureFormat)
        return false;
    // For 1920x1080 yuv420p pictures this gives
    // [sub]scale=1920:1080,format=rgba[canvas];[in][canvas]overlay=x=0:y=0:format=yuv420,format=pix_fmts=yuv420p[out].
    std::snprintf(m_description, sizeof m_description,
                  "[sub]scale=%d:%d,format=rgba[canvas];[in][canvas]overlay=x=0:y=0:format=%s,format=pix_fmts=%s[out]",
                  m_width, m_height, overlayFormat(static_cast<AVPixelFormat>(m_format)), pictureFormat);

    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph)
        return false;
    // All three contexts must exist before parsing, since the text refers to them by the labels
    // in, sub and out.
    if (avfilter_graph_create_filter(&m_pictures, avfilter_get_by_name("buffer"), "in", source->arguments(), nullptr,
                                     m_graph.get())
            < 0
        || avfilter_graph_create_filter(&m_canvases, avfilter_get_by_name("buffer"), "sub", canvasArguments, nullptr,
                                        m_graph.get())
               < 0
        || avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                        m_graph.get())
               < 0)
        return false;
    ZTAVFilterInOutPtr outputs(link("in", m_pictures, link("sub", m_canvases, nullptr)));
    ZTAVFilterInOutPtr inputs(link("out", m_sink, nullptr));
    // Checking next catches an inner "sub" end that could not be allocated.
    if (!outputs || !outputs->next || !inputs)
        return false;
    const int parsed = ZTFilterGraph::parseChain(m_graph.get(), m_description, std::move(inputs), std::move(outputs));
    if (parsed < 0 || avfilter_graph_config(m_graph.get(), nullptr) < 0) {
        fprintf(stderr, "subtitle overlay graph does not configure: %s\n", m_description);
        return false;
    }
    return true;
}

bool ZTOverlayFilterGraph::takes(const ZTVideoFrame *frame, int canvasWidth, int canvasHeight) const
{
    const AVFrame *picture = frame ? frame->avFrame() : nullptr;
    // A null frame, or one without an AVFrame, never fits.
    return isConfigured() && picture && picture->width == m_width && picture->height == m_height
           && picture->format == m_format && canvasWidth == m_canvasWidth && canvasHeight == m_canvasHeight;
}

ZTVideoFrame *ZTOverlayFilterGraph::draw(ZTVideoFrame *picture, const AVFrame *canvas)
{
    // Adopting the picture drops its reference on every return path.
    auto input = ZTRef<ZTVideoFrame>::adopt(picture);
    if (!isConfigured() || !input || !canvas)
        return nullptr;
    AVFrame *frame = input->avFrame();
    // Both inputs carry the picture's time, so the overlay pairs them at once.
    ZTAVFramePtr layer(av_frame_clone(canvas));
    if (!layer)
        return nullptr;
    layer->pts = frame->pts;
    // The canvas goes in before the picture. Adding the picture moves its data into the graph and
    // leaves its AVFrame empty.
    if (av_buffersrc_add_frame_flags(m_canvases, layer.get(), 0) < 0
        || av_buffersrc_add_frame_flags(m_pictures, frame, 0) < 0)
        return nullptr;
    ZTAVFramePtr out(av_frame_alloc());
    // Only one frame is read per call; if the overlay has not produced one yet, the result is
    // null.
    if (!out || av_buffersink_get_frame(m_sink, out.get()) < 0)
        return nullptr;
    const AVRational timeBase = av_buffersink_get_time_base(m_sink);
    auto *result = new ZTVideoFrame(out.release(), nullptr);
    result->setTimeBase(timeBase.num, timeBase.den);
    return result;
}
