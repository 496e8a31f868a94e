#pragma once

#include <QQuickItem>

class QQuickWindow;
class ZTVideoWidget;

// An empty Qt Quick item that follows its window's scene graph; kept for
// documents that expect the type. It draws nothing.
class VPVideoOutput : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double frame READ frame WRITE setFrame NOTIFY frameChanged)

public:
    explicit VPVideoOutput(QQuickItem *parent = nullptr);

    double frame() const { return m_frame; }
    void setFrame(double frame);

    Q_INVOKABLE void setVideoWidget(ZTVideoWidget *widget) { m_videoWidget = widget; }
    ZTVideoWidget *videoWidget() const { return m_videoWidget; }

signals:
    void frameChanged();

public slots:
    void sync();
    void cleanup();
    void handleWindowChanged(QQuickWindow *window);

private:
    // GUI thread only.
    double m_frame;
    ZTVideoWidget *m_videoWidget;
};
