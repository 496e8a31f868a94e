#pragma once

#include "ZTVideoPicture.h"

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <memory>

class ZTVideoFrame;
class ZTVideoRender;

// A widget that shows pictures with the same drawing as the Qt Quick video
// item, for widget-based windows. Pictures are handed to displayFrame on
// the GUI thread; the widget holds the latest one (one reference).
class ZTVideoWidget : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT

public:
    explicit ZTVideoWidget(QWidget *parent = nullptr);
    ~ZTVideoWidget() override;

    // The index pictures must carry to be taken (-1 until registered).
    int outputIndex() const { return m_outputIndex; }
    void setOutputIndex(int index) { m_outputIndex = index; }

public slots:
    // Takes over the frame's reference when tag is this widget's index and
    // repaints; null clears the picture.
    void displayFrame(const ZTVideoFrame *frame, int tag);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    void releaseRender();

    // Every field: GUI thread only. The renderer lives with the widget's
    // current context.
    std::unique_ptr<ZTVideoRender> m_render;
    ZTVideoPicture m_picture;
    int m_outputIndex;
};
