#include "ZTVideoFrameToolQT.h"

#include "ZTAVPointers.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <limits>

ZTVideoFrameToolQT::ZTVideoFrameToolQT() : m_targetWidth(0), m_targetHeight(0) {}

QImage ZTVideoFrameToolQT::toImage(ZTVideoFrame *frame)
{
    const AVFrame *picture = frame ? frame->avFrame() : nullptr;
    if (!picture || picture->width <= 0 || picture->height <= 0 || picture->format < 0)
        return QImage();
    const ZTVideoDescription *description = frame->videoDescription();
    const int64_t displayWidth = description->displayWidth();
    m_targetWidth = displayWidth > 0 && displayWidth <= std::numeric_limits<int>::max()
                        ? static_cast<int>(displayWidth)
                        : picture->width;
    m_targetHeight = description->height() > 0 ? description->height() : picture->height;

    ZTSwsContextPtr scaler(sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                          picture->width, picture->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr,
                                          nullptr, nullptr));
    if (!scaler)
        return QImage();
    // libswscale's vector code writes whole blocks of pixels, up to a block
    // past the end of a row whose width is not a multiple of the block; on
    // the last row that would run past the image. Rows as wide as the next
    // multiple of 32 pixels take the excess.
    const int paddedWidth = (picture->width + 31) & ~31;
    QImage canvas(paddedWidth, picture->height, QImage::Format_RGB888);
    if (canvas.isNull())
        return QImage();
    // The image's own row length: rows of RGB888 are padded to four bytes.
    uint8_t *planes[4] = {canvas.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(canvas.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, strides);
    const QImage image = canvas.copy(0, 0, picture->width, picture->height);

    if (m_targetWidth == picture->width && m_targetHeight == picture->height)
        return image;
    return image.scaled(m_targetWidth, m_targetHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
