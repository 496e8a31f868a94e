#pragma once

#include "ZTVideoQuickItem.h"
#include "ZTVideoRender.h"

#include <QQuickFramebufferObject>

#include <memory>

// Draws a ZTVideoQuickItem's picture into the item's framebuffer object on
// Qt Quick's render thread.
class TItemRender : public QQuickFramebufferObject::Renderer {
public:
    // Called by Qt Quick with the render thread's context current.
    TItemRender();
    ~TItemRender() override;

    void render() override;
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;
    // The GUI thread waits meanwhile, so the item's picture can be read.
    void synchronize(QQuickFramebufferObject *item) override;

private:
    // Render thread only (synchronize runs there too, the GUI thread waiting).
    ZTVideoRender m_render;
    // Shared with the item, which may go while a frame is being drawn.
    std::shared_ptr<ZTVideoQuickItem::RenderCounts> m_counts;
};
