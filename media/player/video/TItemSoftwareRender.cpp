#include "TItemSoftwareRender.h"

#include "ZTVideoFrame.h"
#include "ZTVideoPicture.h"
#include "ZTVideoRender.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTransform>

#include <cmath>

namespace {

// Where a picture is shown in an item, in device pixels: fitted on whole
// device pixels, as the OpenGL path fits it.
QRect shownRectIn(QSizeF itemSize, qreal devicePixelRatio, int displayWidth, int displayHeight)
{
    const int viewportWidth = static_cast<int>(std::lround(itemSize.width() * devicePixelRatio));
    const int viewportHeight = static_cast<int>(std::lround(itemSize.height() * devicePixelRatio));
    return ZTVideoRender::pictureRect(displayWidth, displayHeight, viewportWidth, viewportHeight).toRect();
}

} // namespace

TItemSoftwareRender::TItemSoftwareRender(QQuickWindow *window) : m_window(window)
{
}

TItemSoftwareRender::~TItemSoftwareRender() = default;

void TItemSoftwareRender::synchronize(ZTVideoQuickItem *item)
{
    m_counts = item->renderCounts();
    m_converter = item->pictureConverter();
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
    return shownRectIn(m_itemSize, m_devicePixelRatio, m_displayWidth, m_displayHeight);
}

QSize TItemSoftwareRender::convertedSize(QSizeF itemSize, qreal devicePixelRatio, int displayWidth, int displayHeight,
                                         const ZTDisplayOrientation &orientation)
{
    QSize size = shownRectIn(itemSize, devicePixelRatio, displayWidth, displayHeight).size();
    if (size.isEmpty())
        return QSize();
    // Rotation and mirroring are left to the painter: the picture is
    // converted as it is stored.
    if (orientation.rotation() % 180)
        size.transpose();
    return size;
}

bool TItemSoftwareRender::prepareImage()
{
    if (!m_frame || !m_frame->avFrame()) {
        m_image = QImage();
        m_shown.reset();
        // A picture made before the item was cleared is not shown after it.
        m_imageSerial = m_frameSerial;
        return false;
    }
    const QSize stored = convertedSize(m_itemSize, m_devicePixelRatio, m_displayWidth, m_displayHeight, m_orientation);
    if (stored.isEmpty())
        return false;
    if (!m_image.isNull() && m_imageSerial == m_frameSerial && m_image.size() == stored)
        return true;
    std::shared_ptr<const TItemPictureConverter::Converted> shown;
    if (m_converter) {
        TItemPictureConverter::Lookup found = m_converter->lookup(m_frameSerial, stored, m_orientation);
        if (found.latest && found.latest->serial == m_frameSerial) {
            shown = std::move(found.latest);
        } else if (found.converting) {
            // The item's picture is still being made, and the converter asks
            // for a redraw once it is. Meanwhile the newest picture it made
            // shows (one that came just before), or the last one stays.
            if (found.latest && found.latest->serial > m_imageSerial)
                shown = std::move(found.latest);
            else if (m_shown && m_shown->size == stored && m_shown->orientation == m_orientation)
                return true;
        }
    }
    const bool madeAhead = shown != nullptr;
    if (madeAhead) {
        // Only the first picture at a new size is converted here: its
        // buffers need not stay.
        m_scaler.release();
    } else {
        shown = TItemPictureConverter::convertWith(m_scaler, m_frame.get(), m_frameSerial, stored);
    }
    if (!shown) {
        m_image = QImage();
        m_shown.reset();
        return false;
    }
    const bool newPicture = m_image.isNull() || shown->serial != m_imageSerial;
    // B, G, R, A bytes are a 32-bit 0xAARRGGBB on little-endian machines,
    // and opaque: no blending when painted.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA bytes are read as ARGB32 words");
    m_shown = std::move(shown);
    m_image = QImage(m_shown->pixels->data[0], stored.width(), stored.height(), m_shown->pixels->linesize[0],
                     QImage::Format_RGB32);
    m_image.setDevicePixelRatio(m_devicePixelRatio);
    m_imageSerial = m_shown->serial;
    if (newPicture) {
        ++m_uploads;
        m_convertedAhead += madeAhead;
    }
    return true;
}

void TItemSoftwareRender::render(const RenderState *state)
{
    const bool ready = prepareImage();
    if (m_counts) {
        m_counts->uploads.store(m_uploads);
        m_counts->convertedAhead.store(m_convertedAhead);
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
