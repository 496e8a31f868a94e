/*
 * Presents the player on the session D-Bus as an MPRIS media player. The adaptors made in the
 * constructor export the object, and publish() registers it under a service name. Play-controller
 * signals become PropertiesChanged signals through announce(), which stays silent until a name is
 * held. Each newly playing URL raises a track number. That number forms the track id and lets late
 * cover-art results be discarded. Covers are read on worker threads into the user cache, and the
 * destructor waits for those threads. Seeking past the end is passed on as nextRequested.
 */
#include "VPMediaControls.h"

#include "VPMediaInfo.h"
#include "VPMprisAdaptors.h"
#include "VPPlayController.h"
#include "VPSettings.h"
#include "VPUtility.h"
#include "ZTFileIOSource.h"
#include "ZTMetadata.h"
#include "ZTRef.h"
#include "ZTVideoPlayerControl.h"

#include "TavrelBuildConfig.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// "/invalid/tavrel/VideoPlayer/Track/": under the program's own name, as
// track ids must not lie under /org/mpris.
QString trackPathBase()
{
    // Each dot-separated part becomes one path element. Any character other than an ASCII letter
    // or digit becomes '_', because D-Bus path elements allow only those and '_'. Empty parts are
    // skipped. For example, "x.y-z" gives "/x/y_z/VideoPlayer/Track/".
    QString base;
    for (const QString &part : QStringLiteral(TAVREL_ORGANIZATION_ID).split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        QString clean;
        for (const QChar c : part)
            clean += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('_');
        base += QLatin1Char('/') + clean;
    }
    return base + QStringLiteral("/VideoPlayer/Track/");
}

// The file suffix is chosen from the leading bytes; an empty result means an unknown type, which
// coverArt() treats as no cover.
QString pictureSuffix(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xFF\xD8"))
        return QStringLiteral("jpg");
    return QString();
}

} // namespace

VPMediaControls::VPMediaControls(VPPlayController *playController, QObject *parent)
    : QObject(parent), m_playController(playController)
{
    new VPMprisRootAdaptor(this);
    new VPMprisPlayerAdaptor(this);
    connect(playController, &VPPlayController::playStarted, this, &VPMediaControls::onPlayStarted);
    connect(playController, &VPPlayController::playPaused, this, &VPMediaControls::onPlayPaused);
    connect(playController, &VPPlayController::playEnded, this, &VPMediaControls::onPlayEnded);
    // The volume is announced only when it differs from the last announced value, so both signals
    // firing with the same volume send one message at most.
    for (auto change : {&VPPlayController::volumeChanged, &VPPlayController::storedStateChanged}) {
        connect(playController, change, this, [this] {
            if (volume() == m_announcedVolume)
                return;
            m_announcedVolume = volume();
            announce({{QStringLiteral("Volume"), m_announcedVolume}});
        });
    }
}

VPMediaControls::~VPMediaControls()
{
    // A running QThread must not be deleted, so each reader is waited for first.
    for (QThread *reader : m_coverReaders) {
        reader->wait();
        delete reader;
    }
    // Unregisters only what publish() registered; an empty name means it never succeeded.
    if (m_serviceName.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(QString::fromLatin1(ObjectPath));
}

bool VPMediaControls::publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object is registered before any name, so that a client reacting to the name finds it.
    if (!bus.registerObject(QString::fromLatin1(ObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    const QString base = QString::fromLatin1(ServicePrefix) + QStringLiteral("tavrel_video_player");
    // The plain name is tried first; when another instance holds it, a per-process name follows,
    // e.g. base + ".instance4321" for pid 4321.
    for (const QString &name : {base, base + QStringLiteral(".instance") + QString::number(getpid())}) {
        if (bus.registerService(name)) {
            m_serviceName = name;
            return true;
        }
    }
    // Neither name was free: the object is taken off the bus again, so nothing stays half
    // published.
    bus.unregisterObject(QString::fromLatin1(ObjectPath));
    return false;
}

QString VPMediaControls::playbackStatus() const
{
    if (m_playController->isPlaying())
        return QStringLiteral("Playing");
    // Stopped covers both no media and media held after stop() or the end of playback.
    if (!m_playController->hasMedia() || m_stopped)
        return QStringLiteral("Stopped");
    return QStringLiteral("Paused");
}

QDBusObjectPath VPMediaControls::trackId() const
{
    if (m_trackUrl.isEmpty())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    // For example, the third track since start gives base + "3".
    return QDBusObjectPath(trackPathBase() + QString::number(m_trackNumber));
}

QVariantMap VPMediaControls::metadata() const
{
    QVariantMap data;
    data.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    // Only the track id is sent while nothing is loaded.
    if (m_trackUrl.isEmpty() || !m_playController->hasMedia())
        return data;
    data.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(m_playController->duration()));
    data.insert(QStringLiteral("xesam:title"), VPUtility::fileNameWithNoExt(m_trackUrl.fileName()));
    data.insert(QStringLiteral("xesam:url"), m_trackUrl.toString());
    if (!m_artUrl.isEmpty())
        data.insert(QStringLiteral("mpris:artUrl"), m_artUrl.toString());
    return data;
}

qint64 VPMediaControls::positionUs() const
{
    return m_playController->hasMedia() ? m_playController->asPlayer()->position() : 0;
}

double VPMediaControls::volume() const
{
    return m_playController->getVolume();
}

void VPMediaControls::setVolume(double volume)
{
    // The player's own range: silence to its amplified maximum.
    m_playController->setVolume(qBound(0.0, volume, VPSettings::maxVolume()));
}

bool VPMediaControls::canPlay() const
{
    return m_playController->hasMedia();
}

bool VPMediaControls::canSeek() const
{
    // The positive duration also keeps seek() and setPosition() from dividing by zero.
    return m_playController->canSeek() && m_playController->duration() > 0;
}

void VPMediaControls::play()
{
    m_playController->play();
}

void VPMediaControls::pause()
{
    // Pause on a player that is not playing does nothing, so it cannot start playback.
    if (m_playController->isPlaying())
        m_playController->pause();
}

void VPMediaControls::playPause()
{
    if (m_playController->isPlaying())
        pause();
    else
        play();
}

void VPMediaControls::stop()
{
    if (!m_playController->hasMedia())
        return;
    m_playController->stop();
    // Marks Stopped while the media stays loaded; onPlayStarted() clears it.
    m_stopped = true;
    announceStatus();
}

void VPMediaControls::seek(qint64 offsetUs)
{
    if (!canSeek())
        return;
    const qint64 duration = m_playController->duration();
    // A target before the start is clamped: position 5 s with an offset of -10 s seeks to 0.
    const qint64 target = qMax<qint64>(positionUs() + offsetUs, 0);
    // Past the end is the next track, as the interface defines it.
    if (target > duration) {
        emit nextRequested();
        return;
    }
    // The player seeks by fraction: target 25 of duration 100 gives 0.25.
    m_playController->setProgress(static_cast<double>(target) / static_cast<double>(duration));
    emit seeked(target);
}

void VPMediaControls::setPosition(const QDBusObjectPath &track, qint64 positionUs)
{
    // A request for another (stale) track, or outside this one, is ignored.
    if (!canSeek() || track != trackId() || positionUs < 0 || positionUs > m_playController->duration())
        return;
    m_playController->setProgress(static_cast<double>(positionUs) / static_cast<double>(m_playController->duration()));
    emit seeked(positionUs);
}

// Runs on a reader thread, so it uses only its argument and static settings. Every failure yields
// an empty URL.
QUrl VPMediaControls::coverArt(const QString &file)
{
    QByteArray bytes;
    {
        // Scoped so that the source is released before the picture is written.
        auto source = ZTRef<ZTFileIOSource>::adopt(new ZTFileIOSource(file.toUtf8().constData()));
        if (source->open(0) < 0)
            return QUrl();
        const ZTMetadata *metadata = source->metadata();
        if (!metadata || !metadata->coverPictureData() || metadata->coverPictureSize() <= 0)
            return QUrl();
        bytes = QByteArray(reinterpret_cast<const char *>(metadata->coverPictureData()), metadata->coverPictureSize());
    }
    const QString suffix = pictureSuffix(bytes);
    if (suffix.isEmpty())
        return QUrl();
    // Named by the file's path: one picture per file, rewritten when the
    // file's cover changes.
    const QString folder = VPSettings::userCachePath() + QStringLiteral("covers/");
    if (!VPSettings::makePrivateFolder(folder))
        return QUrl();
    // The SHA-1 of the UTF-8 path in hex gives 40 characters, one stable name per media file.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString target = folder + name + QLatin1Char('.') + suffix;
    QFile existing(target);
    // An unreadable or differing file is rewritten. QSaveFile replaces it only on commit(), so a
    // failed write leaves the old picture.
    if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != bytes) {
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return QUrl();
    }
    return QUrl::fromLocalFile(target);
}

void VPMediaControls::onPlayStarted()
{
    // Cleared before the status is computed, so that a restart after the end reads Playing.
    m_stopped = false;
    refreshTrack();
    announceStatus();
}

void VPMediaControls::onPlayPaused()
{
    announceStatus();
}

void VPMediaControls::onPlayEnded()
{
    m_stopped = true;
    announceStatus();
}

void VPMediaControls::refreshTrack()
{
    const QUrl url = m_playController->playingMediaUrl();
    // Resuming the same file keeps its track id and cover.
    if (url == m_trackUrl)
        return;
    m_trackUrl = url;
    ++m_trackNumber;
    // The earlier cover is dropped at once; a new one follows only when the reader finds one.
    m_artUrl = QUrl();
    announce({{QStringLiteral("Metadata"), metadata()},
              {QStringLiteral("CanSeek"), canSeek()},
              {QStringLiteral("CanPlay"), canPlay()},
              {QStringLiteral("CanPause"), canPlay()}});
    // Nobody reads the cover without the bus.
    if (url.isLocalFile() && !m_serviceName.isEmpty())
        readCoverArt(url.toLocalFile(), m_trackNumber);
}

void VPMediaControls::readCoverArt(const QString &file, quint64 track)
{
    // Not on the GUI thread: it opens the file once more, just as the
    // first picture of a newly started file is due.
    auto art = std::make_shared<QUrl>();
    // The URL is shared between the thread and the finished handler, which may outlive this call.
    QThread *reader = QThread::create([file, art] { *art = coverArt(file); });
    m_coverReaders.push_back(reader);
    connect(reader, &QThread::finished, this, [this, reader, track, art] {
        // Removed from the list before deleteLater(), so the destructor never waits on a deleted
        // thread.
        m_coverReaders.erase(std::find(m_coverReaders.begin(), m_coverReaders.end(), reader));
        reader->deleteLater();
        // A cover of an earlier track comes too late.
        if (track != m_trackNumber || art->isEmpty())
            return;
        m_artUrl = *art;
        announce({{QStringLiteral("Metadata"), metadata()}});
    });
    reader->start();
}

void VPMediaControls::announceStatus()
{
    const QString status = playbackStatus();
    // Repeated signals with an unchanged status are not sent again.
    if (status == m_lastStatus)
        return;
    m_lastStatus = status;
    announce({{QStringLiteral("PlaybackStatus"), status}});
}

void VPMediaControls::announce(const QVariantMap &changed)
{
    if (m_serviceName.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(ObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface name, the changed values, and an empty list of
    // invalidated names.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
