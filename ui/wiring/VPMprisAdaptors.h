/*
 * Declares the Qt D-Bus adaptors that expose VPMediaControls as the two MPRIS interfaces. Each
 * Q_CLASSINFO names the interface and each Q_PROPERTY becomes a bus property under its capitalised
 * name. Public slots become bus methods, and signals become bus signals. Several answers are
 * constants rather than questions to the controls: CanQuit, CanRaise, CanGoNext, CanGoPrevious and
 * CanControl are true, HasTrackList is false, and Rate, MinimumRate and MaximumRate all read 1.0.
 * Only Rate and Volume are writable.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class VPMediaControls;

// org.mpris.MediaPlayer2: the application itself.
class VPMprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    // The controls become the QObject parent, which ties the adaptor's lifetime to them and
    // attaches it to the object they export.
    explicit VPMprisRootAdaptor(VPMediaControls *controls);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    // Set at construction (the controls own this adaptor); GUI thread only.
    VPMediaControls *m_controls;
};

// org.mpris.MediaPlayer2.Player: playback.
class VPMprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canControl)
    Q_PROPERTY(bool CanGoPrevious READ canControl)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    // Parented to the controls like the root adaptor, and so exported on the same object path.
    explicit VPMprisPlayerAdaptor(VPMediaControls *controls);

    QString playbackStatus() const;
    double rate() const { return 1.0; }
    // Only the normal rate is offered; other values are ignored.
    void setRate(double) {}
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canControl() const { return true; }
    // Also answers CanPause, so pausing is offered exactly when playing is.
    bool canPlay() const;
    bool canSeek() const;

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position);
    void OpenUri(const QString &Uri);

signals:
    // Emitted only through the connection made in the constructor, carrying the controls' position
    // unchanged.
    void Seeked(qlonglong Position);

private:
    // Set at construction (the controls own this adaptor); GUI thread only.
    VPMediaControls *m_controls;
};
