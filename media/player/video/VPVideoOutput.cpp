/*
 * A Qt Quick item that stores a frame property, asks its window to repaint when that value
 * changes, and attaches empty sync and cleanup handlers to each window it joins.
 */
#include "VPVideoOutput.h"

#include <QQuickWindow>
#include <QtDebug>

VPVideoOutput::VPVideoOutput(QQuickItem *parent) : QQuickItem(parent), m_frame(0.0), m_videoWidget(nullptr)
{
    connect(this, &QQuickItem::windowChanged, this, &VPVideoOutput::handleWindowChanged);
}

void VPVideoOutput::setFrame(double frame)
{
    if (frame == m_frame)
        return;
    m_frame = frame;
    emit frameChanged();
    // An item outside a window has nothing to repaint.
    if (QQuickWindow *shown = window())
        shown->update();
}

void VPVideoOutput::sync()
{
}

void VPVideoOutput::cleanup()
{
    qDebug("清除opengl");
}

void VPVideoOutput::handleWindowChanged(QQuickWindow *window)
{
    if (!window)
        return;
    // A direct connection runs the handler on the thread that emits the signal, which can be Qt
    // Quick's render thread.
    connect(window, &QQuickWindow::beforeSynchronizing, this, &VPVideoOutput::sync, Qt::DirectConnection);
    connect(window, &QQuickWindow::sceneGraphInvalidated, this, &VPVideoOutput::cleanup, Qt::DirectConnection);
}
