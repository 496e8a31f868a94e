/*
 * Converts a decoded picture the renderer cannot upload directly into planar YUV or planar GBR of
 * the same size, at 8 bits or 16 bits little-endian. targetFormat has no state and picks the
 * format from the source's pixel descriptor; convert calls it, then runs libswscale through the
 * context kept in m_scaler across calls. The result is a new frame that carries the source's
 * properties. Matrix and range pass through unchanged, so the output is read with the source's own
 * colour description.
 */
#include "ZTPictureConverter.h"

#include "ZTPictureColour.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {
// The 8-bit planar YUV format with this chroma subsampling (log2 across,
// down), or 4:4:4 for one FFmpeg does not have.
AVPixelFormat planarYuv8(int shiftX, int shiftY)
{
    // A lookup by (log2 across, log2 down): for example, (1, 1) gives YUV420P and (2, 0) gives
    // YUV411P.
    static const struct {
        int x, y;
        AVPixelFormat format;
    } formats[] = {{1, 1, AV_PIX_FMT_YUV420P},
                   {1, 0, AV_PIX_FMT_YUV422P},
                   {0, 1, AV_PIX_FMT_YUV440P},
                   {2, 0, AV_PIX_FMT_YUV411P},
                   {2, 2, AV_PIX_FMT_YUV410P}};
    for (const auto &entry : formats) {
        if (entry.x == shiftX && entry.y == shiftY)
            return entry.format;
    }
    // Any other pair, including (0, 0) from grey or 4:4:4 sources, becomes 4:4:4, which keeps
    // every chroma sample.
    return AV_PIX_FMT_YUV444P;
}

AVPixelFormat planarYuv16(int shiftX, int shiftY)
{
    // Only 4:2:0 and 4:2:2 get a subsampled 16-bit target; a deep 4:1:1 or 4:4:0 picture is
    // widened to 4:4:4, so no chroma is dropped.
    if (shiftX == 1 && shiftY == 1)
        return AV_PIX_FMT_YUV420P16LE;
    if (shiftX == 1 && shiftY == 0)
        return AV_PIX_FMT_YUV422P16LE;
    return AV_PIX_FMT_YUV444P16LE;
}
}

int ZTPictureConverter::targetFormat(const AVFrame *picture, bool sixteenBitTextures)
{
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    if (!format)
        return AV_PIX_FMT_NONE;
    // Deep only when the caller has 16-bit textures and the first component has more than 8 bits;
    // a 10-bit picture without such textures goes to 8 bits.
    const bool deep = sixteenBitTextures && format->comp[0].depth > 8;
    // Paletted pictures hold RGB colours.
    if (format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL))
        return deep ? AV_PIX_FMT_GBRP16LE : AV_PIX_FMT_GBRP;
    return deep ? planarYuv16(format->log2_chroma_w, format->log2_chroma_h)
                : planarYuv8(format->log2_chroma_w, format->log2_chroma_h);
}

AVFrame *ZTPictureConverter::convert(const AVFrame *picture, bool sixteenBitTextures)
{
    // Null, empty and unknown-format pictures are refused before any scaler is made.
    if (!picture || picture->width <= 0 || picture->height <= 0 || picture->format < 0)
        return nullptr;
    const auto source = static_cast<AVPixelFormat>(picture->format);
    const auto target = static_cast<AVPixelFormat>(targetFormat(picture, sixteenBitTextures));
    if (target == AV_PIX_FMT_NONE)
        return nullptr;
    // Ownership goes to sws_getCachedContext, which reuses the context when all parameters match
    // and otherwise frees it and makes another. reset takes whatever comes back, so a null result
    // leaves m_scaler empty and the next call starts fresh.
    SwsContext *scaler =
        sws_getCachedContext(m_scaler.release(), picture->width, picture->height, source, picture->width,
                             picture->height, target, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    m_scaler.reset(scaler);
    if (!scaler)
        return nullptr;
    // YUV stays YUV and RGB stays RGB: the samples keep their range and
    // matrix, which the renderer then reads from the copied description.
    const bool full = ZTPictureColour::isFullRange(picture);
    const int *coefficients = sws_getCoefficients(ZTPictureColour::effectiveMatrix(picture));
    // The same coefficients and range on both sides, and neutral brightness, contrast and
    // saturation (0, 1.0, 1.0 in 16.16 fixed point), so only layout and depth change.
    sws_setColorspaceDetails(scaler, coefficients, full, coefficients, full, 0, 1 << 16, 1 << 16);

    ZTAVFramePtr converted(av_frame_alloc());
    if (!converted)
        return nullptr;
    converted->format = target;
    converted->width = picture->width;
    converted->height = picture->height;
    if (av_frame_get_buffer(converted.get(), 0) < 0 || av_frame_copy_props(converted.get(), picture) < 0)
        return nullptr;
    if (sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, converted->data, converted->linesize)
        <= 0)
        return nullptr;
    // For YUV targets, the written range is the one the scaler was told; RGB targets keep the
    // copied value.
    if (!(av_pix_fmt_desc_get(target)->flags & AV_PIX_FMT_FLAG_RGB))
        converted->color_range = full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    // The caller now owns the frame. On each earlier return, ZTAVFramePtr frees the partly built
    // one.
    return converted.release();
}
