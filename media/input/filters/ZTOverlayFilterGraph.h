#pragma once

#include "ZTAVPointers.h"
#include "ZTObject.h"

class ZTVideoDescription;
class ZTVideoFrame;

// Draws a subtitle canvas over pictures: a graph with two buffer sources,
// the pictures ("in") and RGBA canvases ("sub"), the canvas scaled to the
// picture's size and laid over it. Used by one thread at a time.
class ZTOverlayFilterGraph : public ZTObject {
public:
    // pictures: the format of the pictures; the canvases are RGBA of
    // canvasWidth x canvasHeight.
    ZTOverlayFilterGraph(const ZTVideoDescription *pictures, int canvasWidth, int canvasHeight);
    ~ZTOverlayFilterGraph() override;

    bool isConfigured() const { return m_sink != nullptr; }
    // Whether the graph was built for pictures of this frame's format and
    // for canvases of that size.
    bool takes(const ZTVideoFrame *frame, int canvasWidth, int canvasHeight) const;
    // The picture with canvas (borrowed, RGBA, the configured size) over it,
    // as a new frame in the picture's time base; null on failure. The
    // picture's reference is dropped either way.
    ZTVideoFrame *draw(ZTVideoFrame *picture, const AVFrame *canvas);
    // The graph text of the configuration.
    const char *description() const { return m_description; }

private:
    ZTOverlayFilterGraph(const ZTOverlayFilterGraph &) = delete;
    ZTOverlayFilterGraph &operator=(const ZTOverlayFilterGraph &) = delete;

    bool configure(const ZTVideoDescription *pictures);

    // Used on one thread at a time: the owner's.
    ZTAVFilterGraphPtr m_graph;
    AVFilterContext *m_pictures;
    AVFilterContext *m_canvases;
    AVFilterContext *m_sink;
    int m_width;
    int m_height;
    int m_format;
    int m_canvasWidth;
    int m_canvasHeight;
    char m_description[512];
};
