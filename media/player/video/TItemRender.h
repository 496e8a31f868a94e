#pragma once

#include "ZTVideoQuickItem.h"
#include "ZTVideoRender.h"

#include <QMatrix4x4>
#include <QSGRenderNode>

#include <memory>

// Draws a ZTVideoQuickItem's picture straight into the window's render pass
// on Qt Quick's render thread, in the item's place in the scene: one pass
// over the picture's pixels per frame, where a framebuffer of its own would
// be drawn and then copied into the window again.
class TItemRender : public QSGRenderNode {
public:
    TItemRender();
    ~TItemRender() override;

    // Called while the GUI thread waits for Qt Quick's synchronisation, so the
    // item's picture and size can be read. No OpenGL work happens here.
    virtual void synchronize(ZTVideoQuickItem *item);
    // Called with the scene's OpenGL context current and its pass begun.
    void render(const RenderState *state) override;
    StateFlags changedStates() const override;
    RenderingFlags flags() const override;
    QRectF rect() const override;

private:
    // Render thread only (synchronize runs there too, the GUI thread waiting).
    ZTVideoRender m_render;
    // Render thread only, like everything in a scene-graph node; set while
    // the GUI thread waits in synchronize.
    bool m_initialised;
    QSizeF m_itemSize;
    // The window's device pixels per scene unit.
    qreal m_devicePixelRatio = 1.0;
    QMatrix4x4 m_itemToScene;
    // Shared with the item, which may go while a frame is being drawn.
    std::shared_ptr<ZTVideoQuickItem::RenderCounts> m_counts;
};
