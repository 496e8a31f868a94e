#include "ZTDisplayOrientation.h"

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace {
// Any angle to the nearest quarter turn in 0..270.
int quarterTurn(double degrees)
{
    const long quarters = std::lround(degrees / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}
}

ZTDisplayOrientation::ZTDisplayOrientation() : m_rotation(0), m_horizontalFlip(false) {}

ZTDisplayOrientation::ZTDisplayOrientation(int clockwiseDegrees, bool horizontalFlip)
    : m_rotation(quarterTurn(clockwiseDegrees)), m_horizontalFlip(horizontalFlip)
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

ZTDisplayOrientation ZTDisplayOrientation::fromDisplayMatrix(const int32_t *matrix)
{
    if (!matrix)
        return ZTDisplayOrientation();
    // The matrix maps stored to shown coordinates, (x', y') = (x, y) * M. A
    // mirror shows as a negative determinant; FFmpeg's own flip negates the
    // first column (x' after the rotation), so negating it again leaves the
    // pure rotation.
    int32_t unflipped[9];
    for (int i = 0; i < 9; ++i)
        unflipped[i] = matrix[i];
    const double determinant = static_cast<double>(matrix[0]) * matrix[4] - static_cast<double>(matrix[1]) * matrix[3];
    const bool flip = determinant < 0.0;
    if (flip)
        av_display_matrix_flip(unflipped, 1, 0);
    const double counterClockwise = av_display_rotation_get(unflipped);
    // A degenerate matrix has no rotation to read.
    if (std::isnan(counterClockwise))
        return ZTDisplayOrientation();
    return ZTDisplayOrientation(quarterTurn(-counterClockwise), flip);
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
