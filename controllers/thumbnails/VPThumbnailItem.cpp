/*
 * Paints the thumbnail image stretched over the item's bounds, or black before any image is set.
 */
#include "VPThumbnailItem.h"

#include <QPainter>

VPThumbnailItem::VPThumbnailItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Every pixel is painted, with the image or with black.
    setOpaquePainting(true);
}

void VPThumbnailItem::setImage(const QImage &image)
{
    // An equal cache key means the same image data, so no repaint and no signal.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    update();
    emit imageChanged();
}

void VPThumbnailItem::paint(QPainter *painter)
{
    const QRectF area = boundingRect();
    if (m_image.isNull()) {
        painter->fillRect(area, Qt::black);
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(area, m_image);
}
