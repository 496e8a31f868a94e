#pragma once

#include "ZTVideoPicture.h"
#include "ZTVideoPlayerControl.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>

#include <atomic>
#include <memory>

class TItemPictureConverter;
class TItemRender;
class ZTVideoFrame;

// The video picture of the main window: registers itself as an output of a
// player and draws the pictures addressed to it through TItemRender, a node
// of the scene drawn on Qt Quick's render thread with OpenGL (or through
// TItemSoftwareRender where Qt Quick paints with QPainter). Pictures arrive on the GUI
// thread through a queued connection; the item holds the latest one (one
// reference) until the next arrives or the item goes. The scene is asked to
// draw again only for a new picture or a new size.
class ZTVideoQuickItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(ZTVideoPlayerControl *playerControl READ playerControl WRITE setPlayerContol NOTIFY playerControlSetted)

public:
    // What the renderer did, for diagnostics and tests.
    struct RenderCounts {
        std::atomic<int> textureAllocations{0};
        std::atomic<int> uploads{0};
        // Whether the picture shown went through the CPU scaler.
        std::atomic<bool> scaledPicture{false};
        // Pictures painted as the converter had made them on its thread.
        std::atomic<int> convertedAhead{0};
    };

    explicit ZTVideoQuickItem(QQuickItem *parent = nullptr);
    ~ZTVideoQuickItem() override;

    // Makes the type available to Qt Quick documents as
    // "import ZTVideoQuickItem 1.0". Call once before loading them.
    static void registerType();

    ZTVideoPlayerControl *playerControl() const { return m_playerControl.data(); }
    int outputIndex() const { return m_outputIndex; }
    // The drawing side's view of the item; read and written only while the
    // GUI thread waits for Qt Quick's synchronisation (or on the GUI thread).
    ZTVideoPicture &picture() { return m_picture; }
    // For diagnostics and tests: how often the renderer made its textures
    // and uploaded a picture.
    int textureAllocations() const { return m_counts->textureAllocations.load(); }
    int uploads() const { return m_counts->uploads.load(); }
    bool showsScaledPicture() const { return m_counts->scaledPicture.load(); }
    int picturesConvertedAhead() const { return m_counts->convertedAhead.load(); }
    // Lets pictures be scaled on the CPU where the rasteriser is software
    // (the default); off, every picture takes the shader. For tests of both.
    void setCpuScalingAllowed(bool allowed) { m_cpuScalingAllowed = allowed; }
    bool cpuScalingAllowed() const { return m_cpuScalingAllowed; }
    std::shared_ptr<RenderCounts> renderCounts() const { return m_counts; }
    // Where Qt Quick paints, the converter of the pictures to paint; null
    // before the first picture and on OpenGL.
    std::shared_ptr<TItemPictureConverter> pictureConverter() const { return m_converter; }

    Q_INVOKABLE void setPlayerContol(ZTVideoPlayerControl *control);

signals:
    void playerControlSetted();

public slots:
    void drawFrame(const ZTVideoFrame *frame, int tag);

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    // The node that draws the picture; made on the render thread.
    virtual TItemRender *createRenderNode() const;

private:
    void detachFromPlayer();
    // Where Qt Quick paints and the item is on screen, has the picture
    // converted for painting on the converter's thread, which asks for the
    // redraw; false when the item must ask for it now.
    bool convertAhead();
    // Asks for a sync whenever an ancestor moves the item in the scene.
    void watchAncestors();

    // GUI thread only, and the render thread while the GUI thread waits in
    // Qt Quick's synchronisation (see picture()).
    ZTVideoPicture m_picture;
    // Not owned; cleared by Qt should the player go first.
    QPointer<ZTVideoPlayerControl> m_playerControl;
    // GUI thread only.
    int m_outputIndex;
    // Written by the renderer on the render thread.
    std::shared_ptr<RenderCounts> m_counts;
    // GUI thread only.
    bool m_detaching;
    // GUI thread, and the render thread while the GUI thread waits.
    bool m_cpuScalingAllowed;
    // GUI thread only.
    QList<QMetaObject::Connection> m_ancestorWatches;
    // The pointer: GUI thread, and the render thread while the GUI thread
    // waits; the converter is thread-safe. Stopped before the item goes.
    std::shared_ptr<TItemPictureConverter> m_converter;
};
