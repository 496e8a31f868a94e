#pragma once

#include "ZTAVPointers.h"

// Turns pictures the renderer cannot draw as they are (packed, paletted,
// grey, big-endian, or deep pictures where the platform has no 16-bit
// textures) into a planar layout it can, keeping the colour description.
// Its scaler is kept between pictures; one thread at a time.
class ZTPictureConverter {
public:
    ZTPictureConverter() = default;

    // A drawable copy of picture (the caller frees it), or null when it
    // cannot be converted.
    AVFrame *convert(const AVFrame *picture, bool sixteenBitTextures);
    // The pixel format a picture is converted to (an AVPixelFormat value).
    static int targetFormat(const AVFrame *picture, bool sixteenBitTextures);

private:
    ZTPictureConverter(const ZTPictureConverter &) = delete;
    ZTPictureConverter &operator=(const ZTPictureConverter &) = delete;

    // Used on one thread at a time: the owner's.
    ZTSwsContextPtr m_scaler;
};
