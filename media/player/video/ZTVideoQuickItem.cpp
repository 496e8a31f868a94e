#include "ZTVideoQuickItem.h"

#include "TItemPictureConverter.h"
#include "TItemRender.h"
#include "TItemSoftwareRender.h"
#include "ZTRef.h"
#include "ZTVideoFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml>

#include <utility>

ZTVideoQuickItem::ZTVideoQuickItem(QQuickItem *parent)
    : QQuickItem(parent),
      m_outputIndex(-1),
      m_counts(std::make_shared<RenderCounts>()),
      m_detaching(false),
      m_cpuScalingAllowed(true)
{
    setFlag(ItemHasContents, true);
}

ZTVideoQuickItem::~ZTVideoQuickItem()
{
    // Its node may hold it longer; it must not ask this item for redraws.
    if (m_converter)
        m_converter->stop();
    detachFromPlayer();
}

void ZTVideoQuickItem::registerType()
{
    qRegisterMetaType<const ZTVideoFrame *>();
    qmlRegisterAnonymousType<ZTVideoPlayerControl>("ZTVideoQuickItem", 1);
    qmlRegisterType<ZTVideoQuickItem>("ZTVideoQuickItem", 1, 0, "ZTVideoQuickItem");
}

TItemRender *ZTVideoQuickItem::createRenderNode() const
{
    return new TItemRender;
}

QSGNode *ZTVideoQuickItem::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    // A window's scene-graph backend is chosen once per process, before
    // the first window, so a node never has to change kind.
    if (window() && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto *painted = static_cast<TItemSoftwareRender *>(node);
        if (!painted)
            painted = new TItemSoftwareRender(window());
        painted->synchronize(this);
        painted->markDirty(QSGNode::DirtyMaterial);
        return painted;
    }
    auto *render = static_cast<TItemRender *>(node);
    if (!render)
        render = createRenderNode();
    render->synchronize(this);
    render->markDirty(QSGNode::DirtyMaterial);
    return render;
}

void ZTVideoQuickItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The node draws in scene coordinates it takes at each sync.
    if (newGeometry != oldGeometry)
        update();
}

void ZTVideoQuickItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged || change == ItemSceneChange)
        watchAncestors();
}

void ZTVideoQuickItem::watchAncestors()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_ancestorWatches))
        disconnect(watch);
    m_ancestorWatches.clear();
    for (QQuickItem *ancestor = parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        for (auto moved :
             {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::scaleChanged, &QQuickItem::rotationChanged}) {
            m_ancestorWatches.append(connect(ancestor, moved, this, &QQuickItem::update));
        }
        m_ancestorWatches.append(connect(ancestor, &QQuickItem::parentChanged, this, [this] { watchAncestors(); }));
    }
}

void ZTVideoQuickItem::setPlayerContol(ZTVideoPlayerControl *control)
{
    // Registering twice with one player would hand every picture over twice.
    if (!control || control == m_playerControl)
        return;
    detachFromPlayer();
    m_playerControl = control;
    m_outputIndex = control->addOutput(m_outputIndex);
    connect(control, &ZTVideoPlayerControl::gotFrame, this, &ZTVideoQuickItem::drawFrame, Qt::QueuedConnection);
    control->deliverPictureOnShow(m_outputIndex);
}

void ZTVideoQuickItem::drawFrame(const ZTVideoFrame *frame, int tag)
{
    if (tag != m_outputIndex)
        return;
    if (m_detaching) {
        // The emission's reference ends with this scope.
        const auto dropped = ZTRef<ZTVideoFrame>::adopt(const_cast<ZTVideoFrame *>(frame));
        return;
    }
    m_picture.take(frame);
    if (!m_picture.frame() && m_converter)
        m_converter->clear();
    if (!convertAhead())
        update();
}

bool ZTVideoQuickItem::convertAhead()
{
    // A window not on screen draws nothing, and nothing is converted for it.
    QQuickWindow *shownIn = window();
    if (!m_picture.frame() || !shownIn || !shownIn->isExposed() || !isVisible()
        || shownIn->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return false;
    const QSize converted =
        TItemSoftwareRender::convertedSize(size(), shownIn->effectiveDevicePixelRatio(), m_picture.displayWidth(),
                                           m_picture.displayHeight(), m_picture.orientation());
    if (converted.isEmpty())
        return false;
    if (!m_converter) {
        m_converter = std::make_shared<TItemPictureConverter>(
            [this] { QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection); });
    }
    m_converter->convert(ZTRef<ZTVideoFrame>::share(m_picture.frame()), m_picture.serial(), converted);
    return true;
}

// Stops the player from addressing pictures to this item and releases the
// ones already on their way: a queued call whose receiver is gone would be
// dropped by Qt together with the reference it carries.
void ZTVideoQuickItem::detachFromPlayer()
{
    if (ZTVideoPlayerControl *control = m_playerControl.data()) {
        // Once removed, no delivery to this output is under way or will
        // start, so every picture for it is already queued here.
        control->removeOutput(m_outputIndex);
        disconnect(control, &ZTVideoPlayerControl::gotFrame, this, &ZTVideoQuickItem::drawFrame);
    }
    m_detaching = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_detaching = false;
    m_playerControl.clear();
    m_outputIndex = -1;
}
