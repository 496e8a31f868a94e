#pragma once

#include "ZTFilterParameter.h"

#include <cstdint>

// Rotates the picture clockwise by whole degrees; with an output size the
// canvas takes that size (a quarter turn swaps width and height).
class ZTRotateFilterParameter : public ZTFilterParameter {
public:
    // An output width or height of 0 keeps the input canvas.
    ZTRotateFilterParameter(uint64_t angle, uint64_t outputWidth, uint64_t outputHeight);

    const char *description() override;

    uint64_t angle() const { return m_angle; }
    uint64_t outputWidth() const { return m_outputWidth; }
    uint64_t outputHeight() const { return m_outputHeight; }

private:
    // Set in the constructor, never changed.
    uint64_t m_angle;
    uint64_t m_outputWidth;
    uint64_t m_outputHeight;
};
