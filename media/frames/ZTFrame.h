#pragma once

#include "ZTAVPointers.h"
#include "ZTObject.h"
#include "ZTRef.h"

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

class ZTFrameDescription;

// One decoded FFmpeg frame with a description of its format; the
// description's time base is what the frame's time stamp counts in.
// Frames are not changed once handed out, except by the holder of the only
// reference (convertTo, setPts, setTimeBase, feeding a filter graph).
class ZTFrame : public ZTObject {
public:
    ~ZTFrame() override;

    AVFrame *avFrame() const { return m_frame.get(); }
    // Borrowed; lives as long as the frame.
    ZTFrameDescription *description() const { return m_description.get(); }
    // The stream's time base this frame came from, copied: the frame may
    // outlive the container. Null for frames built from parameters or
    // filter output.
    const AVRational *streamTimeBase() const { return m_hasTimeBase ? &m_timeBase : nullptr; }

    // Time stamp in the frame's time base; 0 without a wrapped frame.
    int64_t pts() const;
    void setPts(int64_t pts);
    // The time stamp in microseconds (single precision, truncated).
    int64_t presentationTime() const;
    void setTimeBase(int num, int den);

    virtual int64_t duration() const = 0;

protected:
    // Takes ownership of frame and of the description's reference.
    ZTFrame(AVFrame *frame, const AVRational *timeBase, ZTFrameDescription *description);
    // Replaces the wrapped frame (the old one is freed).
    void replaceFrame(AVFrame *frame);

private:
    ZTFrame(const ZTFrame &) = delete;
    ZTFrame &operator=(const ZTFrame &) = delete;

    // Written only by the holder of the only reference, before the frame is
    // handed out; then shared between threads by reference and only read.
    ZTAVFramePtr m_frame;
    AVRational m_timeBase;
    bool m_hasTimeBase;
    ZTRef<ZTFrameDescription> m_description;
};
