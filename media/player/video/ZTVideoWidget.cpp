#include "ZTVideoWidget.h"

#include "ZTVideoRender.h"

#include <QOpenGLContext>
#include <QtGlobal>

ZTVideoWidget::ZTVideoWidget(QWidget *parent) : QOpenGLWidget(parent), m_outputIndex(-1)
{
    qWarning("ZTVideoWidget::ZTVideoWidget");
}

ZTVideoWidget::~ZTVideoWidget()
{
    // The base class destroys the context after this object has stopped
    // being a ZTVideoWidget: its signal must not reach us any more.
    if (QOpenGLContext *current = context())
        disconnect(current, &QOpenGLContext::aboutToBeDestroyed, this, &ZTVideoWidget::releaseRender);
    releaseRender();
}

void ZTVideoWidget::displayFrame(const ZTVideoFrame *frame, int tag)
{
    if (tag != m_outputIndex)
        return;
    m_picture.take(frame);
    update();
}

void ZTVideoWidget::initializeGL()
{
    initializeOpenGLFunctions();
    // A widget moved to another window gets a new context; its textures and
    // program go with the old one.
    releaseRender();
    m_render = std::make_unique<ZTVideoRender>(ZTVideoRender::Target::Widget);
    m_render->init();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &ZTVideoWidget::releaseRender, Qt::UniqueConnection);
}

void ZTVideoWidget::resizeGL(int width, int height)
{
    qWarning("ZTVideoWidget::resizeGL");
    m_render->resize(width, height);
}

void ZTVideoWidget::paintGL()
{
    m_render->synchronize(m_picture);
    m_render->paint();
}

void ZTVideoWidget::releaseRender()
{
    if (!m_render)
        return;
    makeCurrent();
    m_render.reset();
    doneCurrent();
}
