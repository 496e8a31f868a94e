#pragma once

#include "ZTObject.h"

#include <QImage>

class ZTVideoFrame;

// Converts a decoded picture into a 24-bit RGB image at its display aspect.
// Made for one conversion (it may live on the stack).
class ZTVideoFrameToolQT : public ZTObject {
public:
    ZTVideoFrameToolQT();

    // A null image when the picture cannot be converted.
    QImage toImage(ZTVideoFrame *frame);

    int targetWidth() const { return m_targetWidth; }
    int targetHeight() const { return m_targetHeight; }

private:
    int m_targetWidth;
    int m_targetHeight;
};
