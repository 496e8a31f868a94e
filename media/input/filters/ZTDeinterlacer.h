#pragma once

#include "ZTObject.h"
#include "ZTRef.h"

#include <atomic>
#include <deque>
#include <functional>

class ZTFilterGraph;
class ZTVideoFrame;

// Deinterlaces decoded pictures on their way out of a source: pictures
// flagged interlaced, or all of a stream whose field order says it is
// interlaced (Auto), all pictures (On) or none (Off). Progressive material
// passes untouched and without delay. Deinterlacing uses FFmpeg's bwdif,
// for the player at field rate (25i becomes 50 pictures a second), for a
// conversion at frame rate.
//
// The mode may be set from any thread; everything else is used by the one
// thread that reads the pictures.
class ZTDeinterlacer : public ZTObject {
public:
    enum Mode { Auto = 0, On = 1, Off = 2 };

    explicit ZTDeinterlacer(bool perField);
    ~ZTDeinterlacer() override;

    void setMode(int mode);
    int mode() const { return m_mode.load(); }
    // The stream's field order (an AVFieldOrder value).
    void setFieldOrder(int fieldOrder) { m_fieldOrder = fieldOrder; }

    // Takes over the frame's reference; null says the stream ended, so the
    // pictures the filter holds back come out.
    void push(ZTVideoFrame *frame);
    // The next picture out (its reference goes to the caller), or null.
    ZTVideoFrame *pull();
    // Forgets what is held, for pictures from another place (a seek).
    void reset();
    // The next picture, reading from read (a new reference, or null when it
    // has none now) as long as none comes out; atEnd tells whether read's
    // null means the end of the stream.
    ZTVideoFrame *next(const std::function<ZTVideoFrame *()> &read, const std::function<bool()> &atEnd);

    // Whether pictures now go through the filter.
    bool isFiltering() const { return static_cast<bool>(m_graph); }

private:
    ZTDeinterlacer(const ZTDeinterlacer &) = delete;
    ZTDeinterlacer &operator=(const ZTDeinterlacer &) = delete;

    bool streamInterlaced() const;
    bool wants(const ZTVideoFrame *frame, int mode) const;
    bool buildGraph(const ZTVideoFrame *frame, int mode);
    void closeGraph();
    void drain();

    // Set in the constructor, never changed.
    const bool m_perField;
    // Atomic, any thread.
    std::atomic<int> m_mode;
    // The rest: the reading thread only.
    int m_fieldOrder;
    ZTRef<ZTFilterGraph> m_graph;
    // The mode the graph was built for.
    int m_graphMode;
    bool m_ended;
    std::deque<ZTRef<ZTVideoFrame>> m_ready;
};
