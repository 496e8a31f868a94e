#include "TItemRender.h"

#include "ZTVideoQuickItem.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <cmath>

TItemRender::TItemRender() : m_render(ZTVideoRender::Target::Scene), m_initialised(false)
{
}

TItemRender::~TItemRender() = default;

void TItemRender::synchronize(ZTVideoQuickItem *item)
{
    m_counts = item->renderCounts();
    m_render.setCpuScalingAllowed(item->cpuScalingAllowed());
    // Qt 6.4 hands render nodes no usable matrix() on the RHI path; the
    // item's own place in the scene serves, as long as it moves only with
    // its geometry (the item asks for a sync on every geometry change).
    m_itemToScene = QMatrix4x4(item->itemTransform(nullptr, nullptr));
    if (QQuickWindow *window = item->window())
        m_devicePixelRatio = window->effectiveDevicePixelRatio();
    const QSizeF size = item->size();
    if (size != m_itemSize) {
        m_itemSize = size;
        // The picture is fitted on whole device pixels, as the window shows it.
        const qreal ratio = item->window() ? item->window()->effectiveDevicePixelRatio() : 1.0;
        m_render.resize(static_cast<int>(std::lround(size.width() * ratio)),
                        static_cast<int>(std::lround(size.height() * ratio)));
    }
    m_render.synchronize(item->picture());
}

void TItemRender::render(const RenderState *state)
{
    if (!m_initialised) {
        m_initialised = true;
        m_render.init();
    }
    QOpenGLContext *context = QOpenGLContext::currentContext();
    QOpenGLFunctions *gl = context->functions();
    // Qt sets the pass's viewport only when it draws something of its own
    // first; a scene whose first item is the picture finds whatever an
    // earlier frame, or the window at its first size, left. Into the
    // window, the viewport is the whole of what this frame's projection
    // (0..width, 0..height in scene units) spans.
    GLint framebuffer = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    const QMatrix4x4 &projection = *state->projectionMatrix();
    const float spanX = projection(0, 0), spanY = projection(1, 1);
    if (static_cast<GLuint>(framebuffer) == context->defaultFramebufferObject() && spanX != 0.0f && spanY != 0.0f) {
        gl->glViewport(0, 0, static_cast<int>(std::lround(2.0 / std::abs(spanX) * m_devicePixelRatio)),
                       static_cast<int>(std::lround(2.0 / std::abs(spanY) * m_devicePixelRatio)));
    }
    // The item's clip, if any, as the scene set it up for its own items.
    if (state->scissorEnabled()) {
        gl->glEnable(GL_SCISSOR_TEST);
        const QRect clip = state->scissorRect();
        gl->glScissor(clip.x(), clip.y(), clip.width(), clip.height());
    } else {
        gl->glDisable(GL_SCISSOR_TEST);
    }
    if (state->stencilEnabled()) {
        gl->glEnable(GL_STENCIL_TEST);
        gl->glStencilFunc(GL_EQUAL, state->stencilValue(), 0xff);
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
        gl->glDisable(GL_STENCIL_TEST);
    }
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glDisable(GL_CULL_FACE);

    // The renderer's viewport coordinates (-1..1, y up) to the item's own
    // (0..width, 0..height, y down), then to the scene's and the target's.
    QMatrix4x4 viewportToItem;
    viewportToItem.translate(static_cast<float>(m_itemSize.width() / 2), static_cast<float>(m_itemSize.height() / 2));
    viewportToItem.scale(static_cast<float>(m_itemSize.width() / 2), static_cast<float>(-m_itemSize.height() / 2));
    m_render.paintInScene(*state->projectionMatrix() * m_itemToScene * viewportToItem);

    if (m_counts) {
        m_counts->textureAllocations.store(m_render.textureAllocations());
        m_counts->uploads.store(m_render.uploads());
        m_counts->scaledPicture.store(m_render.showsScaledPicture());
    }
}

QSGRenderNode::StateFlags TItemRender::changedStates() const
{
    return BlendState | ScissorState | StencilState | DepthState | ColorState | CullState | ViewportState;
}

QSGRenderNode::RenderingFlags TItemRender::flags() const
{
    // Not depth aware: the picture is drawn in scene order with the depth
    // test off, so items above it (the controls) still cover it.
    return BoundedRectRendering;
}

QRectF TItemRender::rect() const
{
    return QRectF(QPointF(0, 0), m_itemSize);
}
