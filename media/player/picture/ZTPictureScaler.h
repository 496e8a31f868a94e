#pragma once

#include "ZTAVPointers.h"
#include "ZTPictureToneMapper.h"

// Turns a standard-dynamic-range picture into 8-bit RGB at the size it is
// shown at, with the picture's own matrix, range and chroma siting. A
// software rasteriser pays for every sample a shader takes from a large
// texture at every screen pixel; scaling and converting once on the CPU
// leaves it a plain one-to-one copy to draw. Its scaler is kept between
// pictures of one kind and size.
class ZTPictureScaler {
public:
    // Byte order of the pixels made: B, G, R, A (desktop OpenGL's BGRA) or
    // R, G, B, A.
    enum class Order { Bgra, Rgba };

    ZTPictureScaler() = default;

    // Whether scale() renders picture as the shader would: false for
    // wide-gamut and HDR pictures, which the shader maps to the display.
    static bool handles(const AVFrame *picture);
    // picture at width x height (in its stored orientation), opaque, or null
    // when it cannot be scaled. The scaler owns the result and writes a
    // later picture of the same size over it, unless a reference from
    // scaleShared() still holds it: a fresh buffer each time would fault in
    // megabytes of new pages per picture.
    const AVFrame *scale(const AVFrame *picture, int width, int height, Order order);
    // As scale(), for any picture in memory: wide-gamut and HDR ones are
    // mapped to the display as the shader maps them, on the CPU.
    const AVFrame *scaleAny(const AVFrame *picture, int width, int height, Order order);
    // As scaleAny(), with a reference of the caller's own to the result (null
    // when it cannot be scaled). While it is held the scaler writes the next
    // picture into its other buffer, so one picture can be painted on one
    // thread while the next is made on another.
    ZTAVFramePtr scaleShared(const AVFrame *picture, int width, int height, Order order);
    // Lets go of the buffers and the scaler made so far (references handed
    // out stay valid); the next picture makes them anew.
    void release();

private:
    ZTPictureScaler(const ZTPictureScaler &) = delete;
    ZTPictureScaler &operator=(const ZTPictureScaler &) = delete;

    struct Key {
        int width = 0, height = 0, format = -1;
        int targetWidth = 0, targetHeight = 0, targetFormat = -1;
        int matrix = -1, chromaX = 0, chromaY = 0;
        bool full = false;
        bool operator==(const Key &other) const;
    };
    SwsContext *scalerFor(const Key &key);
    // picture at width x height in targetFormat, into *into (made or
    // reused).
    bool convert(const AVFrame *picture, int width, int height, int targetFormat, ZTAVFramePtr *into);
    static bool bufferFor(int width, int height, int format, ZTAVFramePtr *buffer);
    // Makes m_scaled a buffer nobody else holds a reference to.
    void freeResultBuffer();

    // Used on one thread at a time: its owner's (a painting node, a picture
    // converter, the render thread). References handed out by scaleShared()
    // only read the buffers; one held keeps its buffer from being written.
    ZTSwsContextPtr m_scaler;
    Key m_key;
    ZTAVFramePtr m_scaled;
    // The result buffer before the last, kept for when the last is held.
    ZTAVFramePtr m_spare;
    // The 16-bit step of a mapped picture.
    ZTAVFramePtr m_deep;
    ZTPictureToneMapper m_toneMapper;
};
