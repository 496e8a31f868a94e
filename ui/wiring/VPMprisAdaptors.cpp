/*
 * Implements the two MPRIS D-Bus adaptors as thin forwarders onto VPMediaControls. Property reads
 * and the playback methods call the matching members of the controls. Raise, Quit, Next, Previous
 * and OpenUri only emit the controls' request signals for the wiring to act on. Both adaptors take
 * the controls object as parent, so QDBusAbstractAdaptor exports them on whatever path the
 * controls are registered at. The player adaptor relays the controls' seeked signal as its own
 * Seeked bus signal.
 */
#include "VPMprisAdaptors.h"

#include "TavrelBuildConfig.h"
#include "TavrelMimeTypes.h"
#include "VPDefine.h"
#include "VPMediaControls.h"

#include <QUrl>

VPMprisRootAdaptor::VPMprisRootAdaptor(VPMediaControls *controls) : QDBusAbstractAdaptor(controls), m_controls(controls)
{
}

QString VPMprisRootAdaptor::identity() const
{
    return VPDefine::productName();
}

QString VPMprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral(TAVREL_APPLICATION_ID);
}

QStringList VPMprisRootAdaptor::supportedUriSchemes() const
{
    return {QStringLiteral("file")};
}

QStringList VPMprisRootAdaptor::supportedMimeTypes() const
{
    // TAVREL_MIME_TYPES is a single semicolon-separated string. SkipEmptyParts drops the empty
    // pieces that a trailing or doubled ';' would leave, so "video/mp4;;video/webm;" gives two
    // types.
    return QString::fromLatin1(TAVREL_MIME_TYPES).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void VPMprisRootAdaptor::Raise()
{
    emit m_controls->raiseRequested();
}

void VPMprisRootAdaptor::Quit()
{
    emit m_controls->quitRequested();
}

VPMprisPlayerAdaptor::VPMprisPlayerAdaptor(VPMediaControls *controls)
    : QDBusAbstractAdaptor(controls), m_controls(controls)
{
    // Signal to signal: each seek reported by the controls reaches bus clients as Seeked with the
    // same position value.
    connect(controls, &VPMediaControls::seeked, this, &VPMprisPlayerAdaptor::Seeked);
}

QString VPMprisPlayerAdaptor::playbackStatus() const
{
    return m_controls->playbackStatus();
}

QVariantMap VPMprisPlayerAdaptor::metadata() const
{
    return m_controls->metadata();
}

double VPMprisPlayerAdaptor::volume() const
{
    return m_controls->volume();
}

void VPMprisPlayerAdaptor::setVolume(double volume)
{
    m_controls->setVolume(volume);
}

qlonglong VPMprisPlayerAdaptor::position() const
{
    return m_controls->positionUs();
}

bool VPMprisPlayerAdaptor::canPlay() const
{
    return m_controls->canPlay();
}

bool VPMprisPlayerAdaptor::canSeek() const
{
    return m_controls->canSeek();
}

void VPMprisPlayerAdaptor::Next()
{
    emit m_controls->nextRequested();
}

void VPMprisPlayerAdaptor::Previous()
{
    emit m_controls->previousRequested();
}

void VPMprisPlayerAdaptor::Pause()
{
    m_controls->pause();
}

void VPMprisPlayerAdaptor::PlayPause()
{
    m_controls->playPause();
}

void VPMprisPlayerAdaptor::Stop()
{
    m_controls->stop();
}

void VPMprisPlayerAdaptor::Play()
{
    m_controls->play();
}

void VPMprisPlayerAdaptor::Seek(qlonglong Offset)
{
    m_controls->seek(Offset);
}

void VPMprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    m_controls->setPosition(TrackId, Position);
}

void VPMprisPlayerAdaptor::OpenUri(const QString &Uri)
{
    // Only local files: the player reads nothing else.
    const QUrl url(Uri);
    // The call still ends with a normal reply when the URI is dropped. This includes a bare path
    // with no file scheme. VPSingleInstance::handOff therefore counts such a call as handed off.
    if (url.isLocalFile())
        emit m_controls->openRequested(url);
}
