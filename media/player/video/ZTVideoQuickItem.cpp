#include "ZTVideoQuickItem.h"

#include "TItemRender.h"
#include "ZTRef.h"
#include "ZTVideoFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtQml>

ZTVideoQuickItem::ZTVideoQuickItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent), m_outputIndex(-1), m_counts(std::make_shared<RenderCounts>()), m_detaching(false)
{
}

ZTVideoQuickItem::~ZTVideoQuickItem()
{
    detachFromPlayer();
}

void ZTVideoQuickItem::registerType()
{
    qRegisterMetaType<const ZTVideoFrame *>();
    qmlRegisterAnonymousType<ZTVideoPlayerControl>("ZTVideoQuickItem", 1);
    qmlRegisterType<ZTVideoQuickItem>("ZTVideoQuickItem", 1, 0, "ZTVideoQuickItem");
}

QQuickFramebufferObject::Renderer *ZTVideoQuickItem::createRenderer() const
{
    return new TItemRender;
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
    update();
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
