#pragma once

#include "ZTFilterParameter.h"

// Scales the picture to a size and converts it to a pixel format (given by
// FFmpeg's pixel format number).
class ZTScaleParameter : public ZTFilterParameter {
public:
    ZTScaleParameter(int width, int height, int pixelFormat);

    const char *description() override;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int pixelFormat() const { return m_pixelFormat; }

private:
    // Set in the constructor, never changed.
    int m_width;
    int m_height;
    int m_pixelFormat;
};
