#pragma once

#include "ZTAVPointers.h"
#include "ZTObject.h"
#include "ZTRef.h"
#include "ZTSubtitleCue.h"

#include <cstdint>
#include <memory>
#include <string>

class ZTBitmapSubtitleScan;
class ZTOverlayFilterGraph;
class ZTVideoFrame;

// Draws one bitmap subtitle stream of a file (DVD, Blu-ray, DVB) over the
// pictures: a scan decodes its cues, and the cue on show at a picture's time
// is laid on an RGBA canvas of the subtitle's frame size, which an overlay
// graph scales to the picture and draws over it. Used by the thread that
// reads pictures.
class ZTSubtitleOverlay : public ZTObject {
public:
    // Starts reading the stream (the container's index) at once.
    ZTSubtitleOverlay(const std::string &path, int streamIndex);
    ~ZTSubtitleOverlay() override;

    int streamIndex() const { return m_streamIndex; }
    // The picture with the subtitle on show at subtitleTimeUs drawn over it
    // (the picture itself when none is). The picture's reference passes to
    // the result. Waits at most waitMs for the scan to reach that time.
    ZTVideoFrame *draw(ZTVideoFrame *picture, int64_t subtitleTimeUs, int waitMs);
    // Borrowed, for tests and the tool.
    ZTBitmapSubtitleScan *scan() const { return m_scan.get(); }

private:
    ZTSubtitleOverlay(const ZTSubtitleOverlay &) = delete;
    ZTSubtitleOverlay &operator=(const ZTSubtitleOverlay &) = delete;

    // The canvas for cue, made anew only when the cue or size changed.
    const AVFrame *canvasFor(const std::shared_ptr<const ZTSubtitleCue> &cue, int width, int height);
    bool prepareGraph(ZTVideoFrame *picture, int canvasWidth, int canvasHeight);

    // Used on one thread at a time: the caller's (the scan locks its own
    // state against its reading thread).
    const int m_streamIndex;
    ZTRef<ZTBitmapSubtitleScan> m_scan;
    ZTRef<ZTOverlayFilterGraph> m_graph;
    std::shared_ptr<const ZTSubtitleCue> m_canvasCue;
    ZTAVFramePtr m_canvas;
    // The time of the last picture drawn; an earlier one (after a seek)
    // needs a fresh graph, whose inputs must move forward in time.
    int64_t m_lastPts;
};
