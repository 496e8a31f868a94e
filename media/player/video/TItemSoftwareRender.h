#pragma once

#include "TItemPictureConverter.h"
#include "ZTDisplayOrientation.h"
#include "ZTPictureScaler.h"
#include "ZTRef.h"
#include "ZTVideoQuickItem.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSGRenderNode>
#include <QSize>

#include <cstdint>
#include <memory>

class QQuickWindow;
class ZTVideoFrame;

// Draws a ZTVideoQuickItem's picture where Qt Quick paints its scene with
// QPainter (its software renderer, chosen where there is no GPU): each
// picture is scaled and converted to RGB on the CPU once, at the size it is
// shown at, and painted one pixel per pixel. The item's converter mostly
// makes it on its own thread as it arrives; a picture it has not made at
// the shown size (after a resize, or one that came while the window was
// not on screen) is converted here. Only the item's part of the
// window is painted again for a new picture; the controls and the rest of
// the window keep what they showed.
class TItemSoftwareRender : public QSGRenderNode {
public:
    explicit TItemSoftwareRender(QQuickWindow *window);
    ~TItemSoftwareRender() override;

    // Called while the GUI thread waits for Qt Quick's synchronisation, so
    // the item's picture and size can be read. Cheap: takes a reference.
    void synchronize(ZTVideoQuickItem *item);
    // Called with the window's painter set up for this node.
    void render(const RenderState *state) override;
    StateFlags changedStates() const override;
    RenderingFlags flags() const override;
    QRectF rect() const override;

    // The size, in device pixels and the picture's stored orientation, that
    // a picture of displayWidth x displayHeight (upright) is converted to in
    // an item of itemSize.
    static QSize convertedSize(QSizeF itemSize, qreal devicePixelRatio, int displayWidth, int displayHeight,
                               const ZTDisplayOrientation &orientation);

private:
    // Where the picture is shown in the item, in device pixels.
    QRect shownRect() const;
    // The picture at the size it is shown at; false when there is none or it
    // cannot be converted.
    bool prepareImage();

    // Render thread only, like everything in a scene-graph node (with the
    // basic render loop that is the GUI thread); set while the GUI thread
    // waits in synchronize.
    QPointer<QQuickWindow> m_window;
    QSizeF m_itemSize;
    qreal m_devicePixelRatio = 1.0;
    ZTRef<ZTVideoFrame> m_frame;
    uint64_t m_frameSerial = 0;
    bool m_hasFrame = false;
    ZTDisplayOrientation m_orientation;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    // The item's converter; null until the item has one.
    std::shared_ptr<TItemPictureConverter> m_converter;
    // Converts what the converter has not made.
    ZTPictureScaler m_scaler;
    // The picture painted (sized in device pixels, over m_shown's pixels)
    // and the serial of the picture it was made from.
    std::shared_ptr<const TItemPictureConverter::Converted> m_shown;
    QImage m_image;
    uint64_t m_imageSerial = 0;
    int m_uploads = 0;
    int m_convertedAhead = 0;
    // Shared with the item, which may go while a frame is being drawn.
    std::shared_ptr<ZTVideoQuickItem::RenderCounts> m_counts;
};
