#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// Draws one picture scaled over the whole item; keeps showing it until
// another one is set, so a preview never blinks between pictures.
class VPThumbnailItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
public:
    explicit VPThumbnailItem(QQuickItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);

    void paint(QPainter *painter) override;

signals:
    void imageChanged();

private:
    // GUI thread; paint() reads it on the render thread while the GUI thread
    // waits (the scene graph's sync).
    QImage m_image;
};
