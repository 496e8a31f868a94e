#include "TItemSoftwareRender.h"

#include "ZTVideoFrame.h"
#include "ZTVideoPicture.h"
#include "ZTVideoRender.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTransform>

#include <cmath>

TItemSoftwareRender::TItemSoftwareRender(QQuickWindow *window) : m_window(window)
{
}

TItemSoftwareRender::~TItemSoftwareRender() = default;

void TItemSoftwareRender::synchronize(ZTVideoQuickItem *item)
{
    m_counts = item->renderCounts();
    m_itemSize = item->size();
    if (QQuickWindow *window = item->window())
        m_devicePixelRatio = window->effectiveDevicePixelRatio();
    ZTVideoPicture &picture = item->picture();
    picture.clearGeometryChanged();
    if (m_hasFrame && picture.serial() == m_frameSerial)
        return;
    m_hasFrame = true;
    m_frameSerial = picture.serial();
    m_frame = ZTRef<ZTVideoFrame>::share(picture.frame());
    m_orientation = m_frame ? m_frame->orientation() : ZTDisplayOrientation();
    m_displayWidth = picture.displayWidth();
    m_displayHeight = picture.displayHeight();
}

QRect TItemSoftwareRender::shownRect() const
{
    // Fitted on whole device pixels, as the OpenGL path fits it.
    const int viewportWidth = static_cast<int>(std::lround(m_itemSize.width() * m_devicePixelRatio));
    const int viewportHeight = static_cast<int>(std::lround(m_itemSize.height() * m_devicePixelRatio));
    return ZTVideoRender::pictureRect(m_displayWidth, m_displayHeight, viewportWidth, viewportHeight).toRect();
}

bool TItemSoftwareRender::prepareImage()
{
    if (!m_frame || !m_frame->avFrame()) {
        m_image = QImage();
        return false;
    }
    const QRect shown = shownRect();
    if (shown.isEmpty())
        return false;
    QSize stored = shown.size();
    if (m_orientation.rotation() % 180)
        stored.transpose();
    if (!m_image.isNull() && m_imageSerial == m_frameSerial && m_image.size() == stored)
        return true;
    const bool newPicture = m_imageSerial != m_frameSerial || m_image.isNull();
    // Rotation and mirroring are left to the painter: the picture is
    // converted as it is stored. The scaler makes rows of an odd length only
    // through its exact but unvectorised path, about four times the cost:
    // an odd width is made one column wider, and that last column is left
    // out (a stretch of one pixel in the width, not seen).
    const int scaledWidth = stored.width() + stored.width() % 2;
    const AVFrame *scaled =
        m_scaler.scaleAny(m_frame->avFrame(), scaledWidth, stored.height(), ZTPictureScaler::Order::Bgra);
    if (!scaled) {
        m_image = QImage();
        return false;
    }
    // B, G, R, A bytes are a 32-bit 0xAARRGGBB on little-endian machines,
    // and opaque: no blending when painted.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA bytes are read as ARGB32 words");
    m_image = QImage(scaled->data[0], stored.width(), stored.height(), scaled->linesize[0], QImage::Format_RGB32);
    m_image.setDevicePixelRatio(m_devicePixelRatio);
    m_imageSerial = m_frameSerial;
    if (newPicture)
        ++m_uploads;
    return true;
}

void TItemSoftwareRender::render(const RenderState *state)
{
    const bool ready = prepareImage();
    if (m_counts) {
        m_counts->uploads.store(m_uploads);
        m_counts->scaledPicture.store(ready);
    }
    if (!ready || !m_window)
        return;
    QSGRendererInterface *renderer = m_window->rendererInterface();
    auto *painter =
        static_cast<QPainter *>(renderer->getResource(m_window.data(), QSGRendererInterface::PainterResource));
    if (!painter)
        return;
    const QRectF shown = shownRect();

    // The clip must be set before the transform: it is in window pixels.
    const QRegion *clip = state->clipRegion();
    if (clip && !clip->isEmpty())
        painter->setClipRegion(*clip, Qt::IntersectClip);
    // Stored picture (its own size, in scene units) to the item: turned
    // clockwise about its centre, then mirrored, then centred where it is
    // shown. QTransform applies the last step given first.
    const qreal ratio = m_devicePixelRatio;
    QTransform place;
    place.translate((shown.x() + shown.width() / 2) / ratio, (shown.y() + shown.height() / 2) / ratio);
    if (m_orientation.horizontalFlip())
        place.scale(-1, 1);
    place.rotate(m_orientation.rotation());
    const QSizeF storedSize(m_image.width() / ratio, m_image.height() / ratio);
    place.translate(-storedSize.width() / 2, -storedSize.height() / 2);
    painter->setTransform(place * matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QRectF(QPointF(0, 0), storedSize), m_image);
}

QSGRenderNode::StateFlags TItemSoftwareRender::changedStates() const
{
    // The painter's state is saved and restored around the node.
    return {};
}

QSGRenderNode::RenderingFlags TItemSoftwareRender::flags() const
{
    return BoundedRectRendering;
}

QRectF TItemSoftwareRender::rect() const
{
    return QRectF(QPointF(0, 0), m_itemSize);
}
