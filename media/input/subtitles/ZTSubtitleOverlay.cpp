/*
 * Lays the cue on show over a decoded picture. draw asks the scan for the cue at the subtitle
 * time, paints it onto a cached RGBA canvas and passes canvas and picture through an overlay
 * filter graph. The canvas is rebuilt only when the cue or the size changes. The graph is rebuilt
 * only when the picture no longer fits it or time does not move forward. Each failure hands back
 * the picture given, or a reference kept to it, so the frame goes on without the subtitle.
 */
#include "ZTSubtitleOverlay.h"

#include "ZTBitmapSubtitleScan.h"
#include "ZTOverlayFilterGraph.h"
#include "ZTRef.h"
#include "ZTSubtitleFrame.h"
#include "ZTVideoFrame.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
}

ZTSubtitleOverlay::ZTSubtitleOverlay(const std::string &path, int streamIndex)
    : m_streamIndex(streamIndex),
      m_scan(ZTRef<ZTBitmapSubtitleScan>::adopt(new ZTBitmapSubtitleScan(path, streamIndex))),
      m_lastPts(AV_NOPTS_VALUE)
{
    // If begin fails, the scan is left finished and empty, so each draw returns its picture
    // unchanged.
    m_scan->begin();
}

ZTSubtitleOverlay::~ZTSubtitleOverlay()
{
    m_graph.reset();
    m_scan.reset();
}

const AVFrame *ZTSubtitleOverlay::canvasFor(const std::shared_ptr<const ZTSubtitleCue> &cue, int width, int height)
{
    // The shared cue is compared by identity: cueAt hands out the same shared_ptr for as long as a
    // cue is on show, so each frame in that time reuses the canvas.
    if (m_canvas && m_canvasCue == cue && m_canvas->width == width && m_canvas->height == height)
        return m_canvas.get();
    ZTAVFramePtr canvas(av_frame_alloc());
    if (!canvas)
        return nullptr;
    canvas->format = AV_PIX_FMT_RGBA;
    canvas->width = width;
    canvas->height = height;
    if (av_frame_get_buffer(canvas.get(), 0) < 0)
        return nullptr;
    // Cleared row by row because linesize may exceed 4 * width; all four bytes are zero, alpha
    // included.
    for (int y = 0; y < height; ++y)
        std::memset(canvas->data[0] + static_cast<ptrdiff_t>(y) * canvas->linesize[0], 0, 4 * size_t(width));
    for (const ZTRef<ZTSubtitleFrame> &subtitle : cue->pictures) {
        const AVFrame *picture = subtitle->picture();
        if (!picture || picture->format != AV_PIX_FMT_RGBA)
            continue;
        // Clipped to the canvas: a picture may claim to reach past it.
        const int left = std::max(0, subtitle->x());
        const int top = std::max(0, subtitle->y());
        // Example: a 300-wide picture at x = -20 on a 720-wide canvas gives left 0 and right 280,
        // and copying starts 20 pixels into its row.
        const int right = std::min(width, subtitle->x() + picture->width);
        const int bottom = std::min(height, subtitle->y() + picture->height);
        for (int y = top; y < bottom; ++y) {
            const uint8_t *from = picture->data[0] + static_cast<ptrdiff_t>(y - subtitle->y()) * picture->linesize[0]
                                  + 4 * (left - subtitle->x());
            uint8_t *to = canvas->data[0] + static_cast<ptrdiff_t>(y) * canvas->linesize[0] + 4 * left;
            if (right > left)
                std::memcpy(to, from, 4 * size_t(right - left));
        }
    }
    m_canvas = std::move(canvas);
    m_canvasCue = cue;
    return m_canvas.get();
}

bool ZTSubtitleOverlay::prepareGraph(ZTVideoFrame *picture, int canvasWidth, int canvasHeight)
{
    const int64_t pts = picture->avFrame()->pts;
    // An equal pts also counts as backwards.
    const bool backwards = m_lastPts != AV_NOPTS_VALUE && pts <= m_lastPts;
    if (m_graph && !backwards && m_graph->takes(picture, canvasWidth, canvasHeight))
        return true;
    m_graph = ZTRef<ZTOverlayFilterGraph>::adopt(
        new ZTOverlayFilterGraph(picture->videoDescription(), canvasWidth, canvasHeight));
    return m_graph->isConfigured();
}

ZTVideoFrame *ZTSubtitleOverlay::draw(ZTVideoFrame *picture, int64_t subtitleTimeUs, int waitMs)
{
    if (!picture || !picture->avFrame() || picture->avFrame()->pts == AV_NOPTS_VALUE)
        return picture;
    const std::shared_ptr<const ZTSubtitleCue> cue = m_scan->cueAt(subtitleTimeUs, waitMs);
    if (!cue)
        return picture;
    int canvasWidth = 0;
    int canvasHeight = 0;
    m_scan->canvasSize(&canvasWidth, &canvasHeight);
    // A stream that does not say what frame it was made for was made for
    // the pictures it came with.
    if (canvasWidth <= 0 || canvasHeight <= 0) {
        canvasWidth = picture->avFrame()->width;
        canvasHeight = picture->avFrame()->height;
    }
    const AVFrame *canvas = canvasFor(cue, canvasWidth, canvasHeight);
    if (!canvas || !prepareGraph(picture, canvasWidth, canvasHeight))
        return picture;
    // Recorded before the draw, so a draw that fails still counts for the backwards check.
    m_lastPts = picture->avFrame()->pts;
    // The graph takes the picture's data; keep a reference for a failure.
    auto kept = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(*picture));
    ZTVideoFrame *drawn = m_graph->draw(picture, canvas);
    if (drawn)
        return drawn;
    // The graph has taken picture's reference, so the copy kept above goes out in its place.
    return kept.take();
}
