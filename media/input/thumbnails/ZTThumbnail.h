#pragma once

#include "ZTObject.h"

#include <cstdint>
#include <vector>

class ZTDisplayOrientation;

// One preview picture: upright RGBA pixels (rows packed, 4 bytes a pixel)
// and the time of the key frame it shows. Never changed once made, so
// threads share it freely.
class ZTThumbnail : public ZTObject {
public:
    // Takes over pixels, which hold width x height RGBA pixels.
    ZTThumbnail(int width, int height, std::vector<uint8_t> pixels, int64_t pictureTimeUs);
    ~ZTThumbnail() override;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int stride() const { return m_width * 4; }
    const uint8_t *pixels() const { return m_pixels.data(); }
    // Microseconds from the file's start.
    int64_t pictureTime() const { return m_pictureTime; }
    // What the picture holds in memory.
    int64_t byteSize() const;

    // The RGBA picture (width x height, rows stride bytes apart) turned as
    // orientation says: rotated clockwise, then mirrored left-right. The
    // turned size goes to turnedWidth and turnedHeight.
    static std::vector<uint8_t> turned(const uint8_t *rgba, int width, int height, int stride,
                                       const ZTDisplayOrientation &orientation, int *turnedWidth, int *turnedHeight);

private:
    ZTThumbnail(const ZTThumbnail &) = delete;
    ZTThumbnail &operator=(const ZTThumbnail &) = delete;

    // Set in the constructor, never changed.
    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
    int64_t m_pictureTime;
};
