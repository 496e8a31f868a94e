#pragma once

#include "ZTDisplayOrientation.h"
#include "ZTFrame.h"

class ZTVideoDescription;

// One decoded picture.
class ZTVideoFrame : public ZTFrame {
public:
    // Takes ownership of frame; timeBase may be null (time base 0/0).
    ZTVideoFrame(AVFrame *frame, const AVRational *timeBase);
    // A new frame referencing the same picture buffers, with a copy of the
    // description; the stream time-base pointer is not carried over.
    ZTVideoFrame(const ZTVideoFrame &other);

    ZTVideoDescription *videoDescription() const;

    // How the picture is turned to be shown upright; set by the player's
    // source before the picture is handed out, carried by copies.
    const ZTDisplayOrientation &orientation() const { return m_orientation; }
    void setOrientation(const ZTDisplayOrientation &orientation) { m_orientation = orientation; }

    // The length of one tick of the frame's time base.
    int64_t duration() const override;

    // Converts the picture in place to another pixel format at the same size
    // (bicubic). Returns 0, or -1 when the picture cannot be converted (it is
    // then left unchanged).
    int convertTo(int pixelFormat);
    // A converted copy of any picture; the source is untouched. Null when the
    // picture cannot be converted. The caller frees the result.
    static AVFrame *convertedCopy(const AVFrame *source, int pixelFormat);

private:
    // Written only by the holder of the only reference, before the picture
    // is handed out; then shared between threads by reference and only read.
    ZTDisplayOrientation m_orientation;
};
