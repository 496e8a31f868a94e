/*
 * Holds one unchanging RGBA preview picture, and provides turned, which rotates and mirrors a
 * scaled picture into upright, tightly packed rows.
 */
#include "ZTThumbnail.h"

#include "ZTDisplayOrientation.h"

#include <cstring>
#include <utility>

ZTThumbnail::ZTThumbnail(int width, int height, std::vector<uint8_t> pixels, int64_t pictureTimeUs)
    : m_width(width), m_height(height), m_pixels(std::move(pixels)), m_pictureTime(pictureTimeUs)
{
}

ZTThumbnail::~ZTThumbnail() = default;

int64_t ZTThumbnail::byteSize() const
{
    // This counts the vector's capacity rather than its size, plus the object itself, so a cache
    // budgets what is reserved.
    return static_cast<int64_t>(m_pixels.capacity()) + static_cast<int64_t>(sizeof(*this));
}

std::vector<uint8_t> ZTThumbnail::turned(const uint8_t *rgba, int width, int height, int stride,
                                         const ZTDisplayOrientation &orientation, int *turnedWidth, int *turnedHeight)
{
    const int rotation = orientation.rotation();
    const bool sideways = rotation == 90 || rotation == 270;
    // A quarter turn swaps the sides, so a 160x90 picture turned 90 degrees becomes 90x160.
    const int outWidth = sideways ? height : width;
    const int outHeight = sideways ? width : height;
    *turnedWidth = outWidth;
    *turnedHeight = outHeight;
    // Output rows are packed at outWidth * 4 bytes whatever the input stride.
    std::vector<uint8_t> out(static_cast<size_t>(outWidth) * outHeight * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = rgba + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // Where the stored pixel (x, y) lands once turned clockwise.
            int tx = x;
            int ty = y;
            switch (rotation) {
            case 90:
                // With height 90, stored pixel (5, 0) lands at (89, 5): the top row becomes the
                // right column.
                tx = height - 1 - y;
                ty = x;
                break;
            case 180:
                tx = width - 1 - x;
                ty = height - 1 - y;
                break;
            case 270:
                tx = y;
                ty = width - 1 - x;
                break;
            default:
                break;
            }
            if (orientation.horizontalFlip())
                tx = outWidth - 1 - tx;
            memcpy(&out[(static_cast<size_t>(ty) * outWidth + tx) * 4], row + x * 4, 4);
        }
    }
    return out;
}
