#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <vector>

class QThread;
class VPPlayController;

// The player on the session bus as the desktop's media controls expect it
// (MPRIS 2: org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player at
// /org/mpris/MediaPlayer2), so that media keys, panel applets and tools
// such as playerctl control it. The two D-Bus interfaces are adaptors on
// this object; the playlist and the window are reached through signals
// that the wiring connects to the UI.
class VPMediaControls : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *ServicePrefix = "org.mpris.MediaPlayer2.";

    explicit VPMediaControls(VPPlayController *playController, QObject *parent = nullptr);
    ~VPMediaControls() override;

    // Registers the object and a service name on the session bus: the
    // program's own name, or with ".instance<pid>" when another player of
    // this program holds it. False without a session bus.
    bool publish();
    QString serviceName() const { return m_serviceName; }

    // What the Player interface answers.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 positionUs() const;
    double volume() const;
    void setVolume(double volume);
    bool canPlay() const;
    bool canSeek() const;

    void play();
    void pause();
    void playPause();
    void stop();
    void seek(qint64 offsetUs);
    void setPosition(const QDBusObjectPath &track, qint64 positionUs);

    // The track id of the loaded record (changes with every new file).
    QDBusObjectPath trackId() const;
    // The cover picture of file written into the cache as a file, or an
    // empty URL when it has none.
    static QUrl coverArt(const QString &file);

signals:
    void nextRequested();
    void previousRequested();
    void raiseRequested();
    void quitRequested();
    void openRequested(const QUrl &file);
    // Seeked(position) on the bus.
    void seeked(qint64 positionUs);

private:
    void onPlayStarted();
    void onPlayPaused();
    void onPlayEnded();
    void refreshTrack();
    // Reads the track's cover on a thread of its own and announces it.
    void readCoverArt(const QString &file, quint64 track);
    // org.freedesktop.DBus.Properties.PropertiesChanged of the Player.
    void announce(const QVariantMap &changed);
    void announceStatus();

    // GUI thread only, as is every field: the bus calls come there, and the
    // play controller's events arrive queued. Borrowed; set at construction.
    VPPlayController *m_playController;
    QString m_serviceName;
    bool m_stopped = true;
    QString m_lastStatus;
    QUrl m_trackUrl;
    quint64 m_trackNumber = 0;
    QUrl m_artUrl;
    double m_announcedVolume = -1;
    // Cover readers still running (see readCoverArt()); ended with this
    // object, after they finished.
    std::vector<QThread *> m_coverReaders;
};
