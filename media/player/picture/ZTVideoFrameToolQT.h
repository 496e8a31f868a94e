#pragma once

#include "ZTObject.h"

#include <QImage>

class ZTVideoFrame;

// Converts a decoded picture into a 24-bit RGB image as it is shown: with
// its own colour matrix and range, at its display aspect, turned upright.
// Made for one conversion (it may live on the stack).
class ZTVideoFrameToolQT : public ZTObject {
public:
    ZTVideoFrameToolQT();

    // A null image when the picture cannot be converted.
    QImage toImage(ZTVideoFrame *frame);

    // The size of the last image made.
    int targetWidth() const { return m_targetWidth; }
    int targetHeight() const { return m_targetHeight; }

private:
    // Used on one thread at a time: the caller's.
    int m_targetWidth;
    int m_targetHeight;
};
