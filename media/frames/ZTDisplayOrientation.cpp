#include "ZTDisplayOrientation.h"

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace {
// Any angle to the nearest of 0, 90, 180 and 270.
int quarterTurns(double degrees)
{
    const long quarters = std::lround(degrees / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}
}

ZTDisplayOrientation::ZTDisplayOrientation() : m_rotation(0), m_horizontalFlip(false)
{
}

ZTDisplayOrientation::ZTDisplayOrientation(int clockwiseDegrees, bool horizontalFlip)
    : m_rotation(quarterTurns(clockwiseDegrees)), m_horizontalFlip(horizontalFlip)
{
}

int ZTDisplayOrientation::rotation() const
{
    return m_rotation;
}

bool ZTDisplayOrientation::horizontalFlip() const
{
    return m_horizontalFlip;
}

bool ZTDisplayOrientation::operator==(const ZTDisplayOrientation &other) const
{
    return m_rotation == other.m_rotation && m_horizontalFlip == other.m_horizontalFlip;
}

ZTDisplayOrientation ZTDisplayOrientation::fromDisplayMatrix(const int32_t *matrix)
{
    if (!matrix)
        return ZTDisplayOrientation();
    int32_t unflipped[9];
    for (int i = 0; i < 9; ++i)
        unflipped[i] = matrix[i];
    // A mirror shows as a negative determinant of the 2x2 part. It is taken
    // to act on the displayed x axis (as av_display_matrix_flip writes it);
    // undoing it leaves the pure rotation.
    const double determinant = static_cast<double>(matrix[0]) * matrix[4] - static_cast<double>(matrix[1]) * matrix[3];
    const bool flip = determinant < 0;
    if (flip) {
        unflipped[0] = -unflipped[0];
        unflipped[3] = -unflipped[3];
        unflipped[6] = -unflipped[6];
    }
    const double counterClockwise = av_display_rotation_get(unflipped);
    // A degenerate matrix has no angle: show the picture as stored.
    if (std::isnan(counterClockwise))
        return ZTDisplayOrientation(0, flip);
    return ZTDisplayOrientation(static_cast<int>(std::lround(-counterClockwise)), flip);
}

ZTDisplayOrientation ZTDisplayOrientation::ofStream(const AVStream *stream)
{
    if (!stream)
        return ZTDisplayOrientation();
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return ZTDisplayOrientation();
    return fromDisplayMatrix(reinterpret_cast<const int32_t *>(data));
}
