#include "ZTVideoFrameToolQT.h"

#include "ZTAVPointers.h"
#include "ZTPictureColour.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <QTransform>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <limits>

ZTVideoFrameToolQT::ZTVideoFrameToolQT() : m_targetWidth(0), m_targetHeight(0)
{
}

QImage ZTVideoFrameToolQT::toImage(ZTVideoFrame *frame)
{
    const AVFrame *picture = frame ? frame->avFrame() : nullptr;
    if (!picture || picture->width <= 0 || picture->height <= 0 || picture->format < 0)
        return QImage();
    // Pixels stretched by their aspect ratio first; the turn comes last.
    const int64_t display = frame->videoDescription()->displayWidth();
    const int width =
        display > 0 && display <= std::numeric_limits<int>::max() ? static_cast<int>(display) : picture->width;
    const int height = picture->height;

    ZTSwsContextPtr scaler(sws_getContext(
        picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), width, height, AV_PIX_FMT_RGB24,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!scaler)
        return QImage();
    // The picture's own matrix and range (RGB pictures are left as they are).
    const int *coefficients = sws_getCoefficients(ZTPictureColour::effectiveMatrix(picture));
    sws_setColorspaceDetails(scaler.get(), coefficients, ZTPictureColour::isFullRange(picture), coefficients, 1, 0,
                             1 << 16, 1 << 16);
    // libswscale's vector code writes whole blocks of pixels, up to a block
    // past the end of a row whose width is not a multiple of the block; on
    // the last row that would run past the image. Rows as wide as the next
    // multiple of 32 pixels take the excess.
    const int paddedWidth = (width + 31) & ~31;
    QImage canvas(paddedWidth, height, QImage::Format_RGB888);
    if (canvas.isNull())
        return QImage();
    // The image's own row length: rows of RGB888 are padded to four bytes.
    uint8_t *planes[4] = {canvas.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(canvas.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, strides);
    QImage image = canvas.copy(0, 0, width, height);

    const ZTDisplayOrientation &orientation = frame->orientation();
    if (orientation.rotation() != 0)
        image = image.transformed(QTransform().rotate(orientation.rotation()));
    if (orientation.horizontalFlip())
        image = image.mirrored(true, false);
    m_targetWidth = image.width();
    m_targetHeight = image.height();
    return image;
}
