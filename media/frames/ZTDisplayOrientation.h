#pragma once

#include <cstdint>

struct AVStream;

// How a stored picture is turned to be shown upright: a rotation by a
// multiple of 90 degrees, then an optional left-right mirror. Files carry
// it as a display matrix (phones store portrait video lying on its side).
class ZTDisplayOrientation {
public:
    ZTDisplayOrientation(); // upright: rotation 0, no flip
    ZTDisplayOrientation(int clockwiseDegrees, bool horizontalFlip);
    // Clockwise degrees (0, 90, 180, 270) the stored picture is turned to be shown upright.
    int rotation() const;
    // Mirrored left-right after the rotation (a display matrix with a negative determinant).
    bool horizontalFlip() const;
    // The same turn: the same rotation and mirror.
    bool operator==(const ZTDisplayOrientation &other) const;
    bool operator!=(const ZTDisplayOrientation &other) const { return !(*this == other); }
    // From an FFmpeg display matrix (AV_PKT_DATA_DISPLAYMATRIX); null gives upright.
    static ZTDisplayOrientation fromDisplayMatrix(const int32_t *matrix);
    // From a stream's side data.
    static ZTDisplayOrientation ofStream(const AVStream *stream);

private:
    // A value: set in the constructor, never changed; threads hold copies.
    int m_rotation;
    bool m_horizontalFlip;
};
