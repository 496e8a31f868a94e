#include "ZTPictureScaler.h"

#include "ZTPictureColour.h"

#include <cmath>
#include <utility>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

bool ZTPictureScaler::Key::operator==(const Key &other) const
{
    return width == other.width && height == other.height && format == other.format && targetWidth == other.targetWidth
           && targetHeight == other.targetHeight && targetFormat == other.targetFormat && matrix == other.matrix
           && chromaX == other.chromaX && chromaY == other.chromaY && full == other.full;
}

namespace {

// A picture in memory, of a size and a format the scaler can read.
bool readable(const AVFrame *picture)
{
    return picture && picture->width > 0 && picture->height > 0 && !picture->hw_frames_ctx
           && av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
}

} // namespace

bool ZTPictureScaler::handles(const AVFrame *picture)
{
    return readable(picture) && ZTPictureColour::transferOf(picture) == ZTPictureColour::Transfer::Standard;
}

SwsContext *ZTPictureScaler::scalerFor(const Key &key)
{
    if (m_scaler && key == m_key)
        return m_scaler.get();
    m_scaler.reset();
    ZTSwsContextPtr scaler(sws_alloc_context());
    if (!scaler)
        return nullptr;
    // Bilinear both ways, as the textures were sampled; accurate rounding
    // keeps flat colours within a step of the exact conversion.
    const bool set = av_opt_set_int(scaler.get(), "srcw", key.width, 0) >= 0
                     && av_opt_set_int(scaler.get(), "srch", key.height, 0) >= 0
                     && av_opt_set_int(scaler.get(), "src_format", key.format, 0) >= 0
                     && av_opt_set_int(scaler.get(), "dstw", key.targetWidth, 0) >= 0
                     && av_opt_set_int(scaler.get(), "dsth", key.targetHeight, 0) >= 0
                     && av_opt_set_int(scaler.get(), "dst_format", key.targetFormat, 0) >= 0
                     && av_opt_set_int(scaler.get(), "sws_flags", SWS_BILINEAR | SWS_ACCURATE_RND, 0) >= 0
                     && av_opt_set_int(scaler.get(), "src_h_chr_pos", key.chromaX, 0) >= 0
                     && av_opt_set_int(scaler.get(), "src_v_chr_pos", key.chromaY, 0) >= 0;
    if (!set || sws_init_context(scaler.get(), nullptr, nullptr) < 0)
        return nullptr;
    const int *coefficients = sws_getCoefficients(key.matrix);
    sws_setColorspaceDetails(scaler.get(), coefficients, key.full ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    m_scaler = std::move(scaler);
    m_key = key;
    return m_scaler.get();
}

const AVFrame *ZTPictureScaler::scale(const AVFrame *picture, int width, int height, Order order)
{
    if (width <= 0 || height <= 0 || !handles(picture))
        return nullptr;
    const int target = order == Order::Bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    freeResultBuffer();
    if (!convert(picture, width, height, target, &m_scaled))
        return nullptr;
    // Pictures are shown opaque, as the shader shows them: the scaler
    // carries a source's own alpha over.
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    if (format->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)) {
        for (int y = 0; y < height; ++y) {
            uint8_t *row = m_scaled->data[0] + static_cast<ptrdiff_t>(y) * m_scaled->linesize[0];
            for (int x = 0; x < width; ++x)
                row[4 * x + 3] = 255;
        }
    }
    return m_scaled.get();
}

const AVFrame *ZTPictureScaler::scaleAny(const AVFrame *picture, int width, int height, Order order)
{
    if (handles(picture))
        return scale(picture, width, height, order);
    if (width <= 0 || height <= 0 || !readable(picture))
        return nullptr;
    // Scaled in 16 bits first, still in the picture's own transfer and
    // primaries; the mapper then makes display pixels of it.
    const int target = order == Order::Bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    freeResultBuffer();
    if (!convert(picture, width, height, AV_PIX_FMT_RGB48, &m_deep) || !bufferFor(width, height, target, &m_scaled))
        return nullptr;
    const ZTPictureColour::Transfer transfer = ZTPictureColour::transferOf(picture);
    m_toneMapper.map(m_deep.get(), m_scaled.get(), transfer,
                     ZTPictureColour::peakNitsOf(picture) / ZTPictureColour::ReferenceWhiteNits, order == Order::Rgba);
    return m_scaled.get();
}

ZTAVFramePtr ZTPictureScaler::scaleShared(const AVFrame *picture, int width, int height, Order order)
{
    const AVFrame *scaled = scaleAny(picture, width, height, order);
    if (!scaled)
        return nullptr;
    ZTAVFramePtr shared(av_frame_alloc());
    if (!shared || av_frame_ref(shared.get(), scaled) < 0)
        return nullptr;
    return shared;
}

void ZTPictureScaler::release()
{
    m_scaled.reset();
    m_spare.reset();
    m_deep.reset();
    m_scaler.reset();
    m_key = Key();
}

void ZTPictureScaler::freeResultBuffer()
{
    // A fresh buffer for every picture would fault in its pages each time:
    // the two last ones take turns, and a third is made only while both are
    // held.
    if (!m_scaled || av_frame_is_writable(m_scaled.get()))
        return;
    std::swap(m_scaled, m_spare);
    if (m_scaled && !av_frame_is_writable(m_scaled.get()))
        m_scaled.reset();
}

bool ZTPictureScaler::bufferFor(int width, int height, int format, ZTAVFramePtr *buffer)
{
    if (*buffer && (*buffer)->width == width && (*buffer)->height == height && (*buffer)->format == format)
        return true;
    ZTAVFramePtr made(av_frame_alloc());
    if (!made)
        return false;
    made->format = format;
    made->width = width;
    made->height = height;
    if (av_frame_get_buffer(made.get(), 0) < 0)
        return false;
    *buffer = std::move(made);
    return true;
}

bool ZTPictureScaler::convert(const AVFrame *picture, int width, int height, int targetFormat, ZTAVFramePtr *into)
{
    // Any layout the scaler reads will do: only the subsampling is taken
    // from the format.
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    float chromaX = 0.0f, chromaY = 0.0f;
    ZTPictureColour::chromaSitingOf(picture, format->log2_chroma_w, format->log2_chroma_h, &chromaX, &chromaY);
    Key key;
    key.width = picture->width;
    key.height = picture->height;
    key.format = picture->format;
    key.targetWidth = width;
    key.targetHeight = height;
    key.targetFormat = targetFormat;
    key.matrix = ZTPictureColour::effectiveMatrix(picture);
    key.full = ZTPictureColour::isFullRange(picture);
    // The scaler takes chroma positions in 1/256 of a luma sample.
    key.chromaX = static_cast<int>(std::lround(chromaX * 256.0f));
    key.chromaY = static_cast<int>(std::lround(chromaY * 256.0f));
    SwsContext *scaler = scalerFor(key);
    if (!scaler || !bufferFor(width, height, targetFormat, into))
        return false;
    return sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, (*into)->data, (*into)->linesize)
           > 0;
}
