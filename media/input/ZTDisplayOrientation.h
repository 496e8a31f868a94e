#pragma once

#include <cstdint>

struct AVStream;

// How a stored picture is turned to be shown upright: a clockwise rotation
// by a multiple of 90 degrees, then an optional left-right mirror. Phone
// cameras store their pictures sideways and say so in a display matrix.
class ZTDisplayOrientation {
public:
    ZTDisplayOrientation();                  // upright: rotation 0, no flip
    ZTDisplayOrientation(int clockwiseDegrees, bool horizontalFlip);
    // Clockwise degrees (0, 90, 180, 270) the stored picture is turned to be shown upright.
    int rotation() const;
    // Mirrored left-right after the rotation (a display matrix with a negative determinant).
    bool horizontalFlip() const;
    // From an FFmpeg display matrix (AV_PKT_DATA_DISPLAYMATRIX); null gives upright.
    static ZTDisplayOrientation fromDisplayMatrix(const int32_t *matrix);
    // From a stream's side data.
    static ZTDisplayOrientation ofStream(const AVStream *stream);

private:
    int m_rotation;
    bool m_horizontalFlip;
};
