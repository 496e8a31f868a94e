#include "TItemRender.h"

#include "ZTVideoQuickItem.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFramebufferObjectFormat>
#include <QQuickOpenGLUtils>

TItemRender::TItemRender()
{
    m_render.init();
}

TItemRender::~TItemRender() = default;

void TItemRender::render()
{
    m_render.paint();
    QQuickOpenGLUtils::resetOpenGLState();
    if (m_counts) {
        m_counts->textureAllocations.store(m_render.textureAllocations());
        m_counts->uploads.store(m_render.uploads());
    }
}

QOpenGLFramebufferObject *TItemRender::createFramebufferObject(const QSize &size)
{
    // A textured quad gains nothing from multisampling or a depth buffer;
    // on a software rasteriser both cost several times the drawing itself.
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    format.setSamples(0);
    m_render.resize(size.width(), size.height());
    return new QOpenGLFramebufferObject(size, format);
}

void TItemRender::synchronize(QQuickFramebufferObject *item)
{
    auto *video = static_cast<ZTVideoQuickItem *>(item);
    m_counts = video->renderCounts();
    m_render.synchronize(video->picture());
}
