/*
 * Classifies how a decoded picture's planes can go into textures, or marks it Unsupported. of()
 * first rejects whole families of formats by descriptor flag. It then requires one or two bytes a
 * sample with the same depth and shift on the first three components, and matches the planar or
 * semi-planar arrangement. Last, it checks the frame's own plane pointers and line sizes before
 * filling the fields. Any failure returns the default Unsupported value. planeWidth and
 * planeHeight turn the picture size into per-texture sizes, and operator== compares every field.
 */
#include "ZTPictureLayout.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {
// The three colour components in three planes of their own, one sample
// each: Y, Cb, Cr in planes 0, 1, 2, or FFmpeg's planar RGB order G, B, R.
// A fourth plane, alpha, is ignored: the picture is drawn opaque.
bool threePlanes(const AVPixFmtDescriptor *format, bool rgb)
{
    // The descriptor lists RGB components as R, G, B, and FFmpeg's planar GBR stores them in
    // planes 2, 0, 1.
    static const int YuvPlanes[3] = {0, 1, 2};
    static const int RgbPlanes[3] = {2, 0, 1};
    const int *planes = rgb ? RgbPlanes : YuvPlanes;
    if (format->nb_components < 3)
        return false;
    for (int c = 0; c < 3; ++c) {
        // A nonzero offset would mean the component shares its plane with another, which a
        // one-sample texture cannot separate.
        if (format->comp[c].plane != planes[c] || format->comp[c].offset != 0)
            return false;
    }
    return true;
}

// Luma in plane 0, Cb then Cr interleaved in plane 1.
bool chromaPairs(const AVPixFmtDescriptor *format)
{
    const auto &luma = format->comp[0];
    const auto &cb = format->comp[1];
    const auto &cr = format->comp[2];
    // Cr must follow Cb by half a step, so Cr-first order (NV21) is refused. NV12: depth 8 gives
    // step 2, Cb offset 0, Cr offset 1. P010: depth 10 gives step 4, Cb offset 0, Cr offset 2.
    return format->nb_components == 3 && luma.plane == 0 && cb.plane == 1 && cr.plane == 1
           && cr.offset == cb.offset + cb.step / 2 && cb.step == cr.step && cb.step == 2 * ((luma.depth + 7) / 8);
}
}

ZTPictureLayout::ZTPictureLayout()
    : m_kind(Kind::Unsupported),
      m_bytesPerSample(0),
      m_bits(0),
      m_shift(0),
      m_chromaShiftX(0),
      m_chromaShiftY(0),
      m_bottomUp(false)
{
}

ZTPictureLayout ZTPictureLayout::of(const AVFrame *picture)
{
    ZTPictureLayout layout;
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return layout;
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    // Big-endian, paletted, bit-packed, hardware, float and Bayer formats cannot be read as arrays
    // of one- or two-byte little-endian samples.
    if (!format
        || (format->flags
            & (AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL
               | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER)))
        return layout;
    const int depth = format->comp[0].depth;
    // The shift counts toward the container size. P010 has depth 10 and shift 6, so (10+6+7)/8 = 2
    // bytes; 12-bit planar has (12+0+7)/8 = 2; 8-bit has 1.
    const int bytes = (depth + format->comp[0].shift + 7) / 8;
    if (bytes != 1 && bytes != 2)
        return layout;
    // Only the three colour components must agree; alpha is not checked. A one-component grey
    // format passes here and then fails the kind match below.
    for (int c = 1; c < 3 && c < format->nb_components; ++c) {
        if (format->comp[c].depth != depth || format->comp[c].shift != format->comp[0].shift)
            return layout;
    }
    const bool rgb = (format->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    Kind kind = Kind::Unsupported;
    // A luma step equal to the sample size means luma samples sit back to back, not interleaved
    // with others.
    if ((format->flags & AV_PIX_FMT_FLAG_PLANAR) && threePlanes(format, rgb) && format->comp[0].step == bytes)
        kind = rgb ? Kind::PlanarRgb : Kind::PlanarYuv;
    else if (!rgb && format->comp[0].step == bytes && chromaPairs(format))
        kind = Kind::SemiPlanarYuv;
    if (kind == Kind::Unsupported)
        return layout;
    // Every plane the textures read must be there, its rows all running the
    // same way, each row a whole number of samples.
    const int planes = kind == Kind::SemiPlanarYuv ? 2 : 3;
    // Plane 0 sets the row direction; every other plane must run the same way.
    const bool bottomUp = picture->linesize[0] < 0;
    for (int p = 0; p < planes; ++p) {
        const int lineSize = picture->linesize[p];
        // A chroma pair is two samples wide, so P010's chroma rows must be a multiple of 4 bytes
        // and NV12's a multiple of 2.
        const int texel = bytes * (kind == Kind::SemiPlanarYuv && p == 1 ? 2 : 1);
        if (!picture->data[p] || lineSize == 0 || (lineSize < 0) != bottomUp || lineSize % texel != 0)
            return layout;
    }
    layout.m_kind = kind;
    layout.m_bytesPerSample = bytes;
    layout.m_bits = depth;
    layout.m_shift = format->comp[0].shift;
    layout.m_chromaShiftX = format->log2_chroma_w;
    layout.m_chromaShiftY = format->log2_chroma_h;
    layout.m_bottomUp = bottomUp;
    return layout;
}

int ZTPictureLayout::planeWidth(int texture, int width) const
{
    // Rounds up, so an odd width keeps chroma for its last column: width 1921 with shift 1 gives
    // 961.
    return texture == 0 ? width : AV_CEIL_RSHIFT(width, m_chromaShiftX);
}

int ZTPictureLayout::planeHeight(int texture, int height) const
{
    return texture == 0 ? height : AV_CEIL_RSHIFT(height, m_chromaShiftY);
}

bool ZTPictureLayout::operator==(const ZTPictureLayout &other) const
{
    // Every field takes part, so a change in row direction alone makes two layouts differ.
    return m_kind == other.m_kind && m_bytesPerSample == other.m_bytesPerSample && m_bits == other.m_bits
           && m_shift == other.m_shift && m_chromaShiftX == other.m_chromaShiftX
           && m_chromaShiftY == other.m_chromaShiftY && m_bottomUp == other.m_bottomUp;
}
