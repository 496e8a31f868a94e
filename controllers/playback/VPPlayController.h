#pragma once

#include "VPStreamInfo.h"
#include "VPTransformChain.h"
#include "ZTPlayerDelegate.h"
#include "ZTRef.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdint>

class VPMedia;
class VPMediaInfo;
class VPModle;
class ZTCriticalSection;
class ZTVideoPlayerControl;
class ZTVideoWidget;

// The one object through which the UI controls playback. It owns the engine
// and the media adapter of the loaded file, keeps the volume, the rotation
// and flip chain and the audio and subtitle lists the menus show, and turns
// the engine's events into signals. The engine reports on its worker and
// audio threads; the signals reach receivers on other threads queued.
//
// The loaded record is retained until another one is loaded or the
// controller goes, so a list may drop it meanwhile.
class VPPlayController : public QObject, public ZTPlayerDelegate {
    Q_OBJECT
    // The UI must see these as objects, not as opaque pointers.
    Q_MOC_INCLUDE("VPMediaInfo.h")
    Q_MOC_INCLUDE("VPModle.h")
    Q_MOC_INCLUDE("ZTVideoPlayerControl.h")
    Q_MOC_INCLUDE("ZTVideoWidget.h")
    Q_PROPERTY(double volume READ getVolume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    // Whether a file is loaded (hasMedia()), for bindings.
    Q_PROPERTY(bool mediaLoaded READ hasMedia NOTIFY mediaChanged)
    // Deinterlacing of the pictures shown: 0 automatic (when the file says
    // its pictures are interlaced), 1 always, 2 never. Kept for the session.
    Q_PROPERTY(int deinterlaceMode READ deinterlaceMode WRITE setDeinterlaceMode NOTIFY deinterlaceModeChanged)
public:
    static constexpr const char *VolumeKey = "VPPlayerVolumeKey";
    // The file's own level; gains above it go through the output's limiter.
    static constexpr double DefaultVolume = 1.0;
    static constexpr double VolumeStep = 0.1;
    // The UI hears of progress at most this often.
    static constexpr qint64 ProgressIntervalMs = 500;

    explicit VPPlayController(QObject *parent = nullptr);
    ~VPPlayController() override;

    // Loads the record (null unloads) and leaves the engine paused at the
    // record's stored position, or at 0 with restart. True also when the
    // file is missing or does not open: the record tells the UI whether its
    // file exists.
    Q_INVOKABLE bool loadMedia(VPMediaInfo *mediaInfo, bool restart);
    Q_INVOKABLE bool loadMedia(VPMediaInfo *mediaInfo);
    Q_INVOKABLE bool loadMediaFromModle(VPModle *modle, int index);
    // Says mediaChanged() again, for a UI made after the media was loaded.
    void announceMedia();
    // Loads a file that is in no list, through a record of its own.
    Q_INVOKABLE bool loadFile(const QUrl &url);
    // Adds a subtitle file to the loaded media, stores it in the record and
    // shows it; false without media or when the file cannot be shown.
    Q_INVOKABLE bool loadSubtitle(const QString &file);
    Q_INVOKABLE bool hasMedia() const;
    Q_INVOKABLE bool canSeek() const;
    Q_INVOKABLE bool isPlaying() const;
    // The widget display the engine draws through. The program shows video
    // through its Qt Quick item only, which is no widget: null.
    Q_INVOKABLE ZTVideoWidget *videoWidget() const;
    Q_INVOKABLE VPMediaInfo *playingMediaInfo() const;
    Q_INVOKABLE QUrl playingMediaUrl() const;
    Q_INVOKABLE QString playingMediaName(bool includeExt) const;
    Q_INVOKABLE QString playingMediaName() const;
    Q_INVOKABLE VPStreamInfo *audioSteams();
    Q_INVOKABLE VPStreamInfo *subtitleSteams();
    Q_INVOKABLE bool settedSubtitles() const;
    // Switches to the file's index-th audio track and stores the choice in
    // the record; a switch that fails changes nothing (false).
    Q_INVOKABLE bool setAudioStreamIndex(int index);
    // Chooses row index of the subtitle list (the file's own tracks, then
    // the loaded files; -1 none), shows it from the next picture on and
    // stores it in the record.
    Q_INVOKABLE void setSubtitleStreamIndex(int index);
    // Chooses the loaded file index (-1 none).
    Q_INVOKABLE void setExtSubtitleStreamIndex(int index);
    // The Encoding menu: the choices (iconv names, "" for detection), their
    // texts, whether the chosen subtitle is a cached file whose encoding can
    // be chosen, the choice in force for it, and choosing one (false when
    // the text cannot be decoded so).
    Q_INVOKABLE QStringList subtitleEncodings() const;
    Q_INVOKABLE QString subtitleEncodingText(const QString &encoding) const;
    Q_INVOKABLE bool canChooseSubtitleEncoding() const;
    Q_INVOKABLE QString subtitleEncoding() const;
    Q_INVOKABLE bool setSubtitleEncoding(const QString &encoding);
    // Clamped to 0..maxVolume; volumeChanged when it changes.
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void increaseVolume(double step);
    Q_INVOKABLE void increaseVolume();
    Q_INVOKABLE void decreaseVolume(double step);
    Q_INVOKABLE void decreaseVolume();
    Q_INVOKABLE double getVolume() const;
    Q_INVOKABLE void setProgress(double fraction);
    Q_INVOKABLE void forward(double seconds);
    Q_INVOKABLE void forward();
    Q_INVOKABLE void backward(double seconds);
    Q_INVOKABLE void backward();
    // Frame steps: pause (when playing) and show the next picture, or the
    // one before the picture on show.
    Q_INVOKABLE void nextFrame();
    Q_INVOKABLE void previousFrame();
    Q_INVOKABLE double progress() const;
    Q_INVOKABLE double asPlayerProgress() const;
    // Saves the picture shown into the snapshot folder: snapshotSaved with
    // the file written, or snapshotFailed.
    Q_INVOKABLE void saveSnapshot();
    Q_INVOKABLE void rotateLeft();
    Q_INVOKABLE void rotateRight();
    Q_INVOKABLE void flipHorizontal();
    Q_INVOKABLE void flipVertical();
    Q_INVOKABLE void rotateReset();
    int deinterlaceMode() const { return m_deinterlaceMode; }
    void setDeinterlaceMode(int mode);
    Q_INVOKABLE QString playingTime() const;
    Q_INVOKABLE QString asplayingTime() const;
    Q_INVOKABLE QString totalTime() const;
    // Length of the loaded media in microseconds; 0 without media.
    int64_t duration() const { return mediaDuration(); }
    Q_INVOKABLE QString fileName() const;
    Q_INVOKABLE QString baseName() const;
    Q_INVOKABLE QString convertSavePath() const;
    Q_INVOKABLE ZTVideoPlayerControl *asPlayer() const;
    Q_INVOKABLE bool serialize();

    // "hh:mm:ss" of a time in microseconds; negative times count as 0.
    static QString timeText(int64_t microseconds);
    // The chain of rotations and flips the picture goes through.
    const VPTransformChain &transforms() const { return m_transforms; }

    // The millisecond clock that spaces progress signals (a monotonic clock
    // unless replaced).
    using MillisecondClock = qint64 (*)();
    void setProgressClock(MillisecondClock clock) { m_clock.store(clock); }

    void onPlayStarted(ZTVideoPlayerControl *control) override;
    void onPlayEnded(ZTVideoPlayerControl *control) override;
    void onPlayPaused(ZTVideoPlayerControl *control) override;
    void onPlayProgress(ZTVideoPlayerControl *control, int64_t positionUs) override;
    int onVideoFrame(ZTVideoPlayerControl *control, const ZTVideoFrame *frame, ZTVideoFrame **replacement,
                     int ordinal) override;
    int onAudioFrame(ZTVideoPlayerControl *control, ZTAudioFrame *frame, ZTAudioFrame **replacement) override;

public slots:
    void play();
    void pause(bool wait);
    void pause();
    void stop();

signals:
    void progressChanged(int seconds);
    void volumeChanged();
    void deinterlaceModeChanged();
    void playStarted();
    void playPaused();
    void playing(double progress);
    void playEnded();
    // A load or an unload finished: hasMedia() and the file's facts are new.
    void mediaChanged();
    void snapshotSaved(const QString &path);
    // A seek was asked for, to the time given as "hh:mm:ss".
    void seeking(const QString &time);
    void snapshotFailed();
    // What the settings store keeps changed without a signal of its own:
    // the loaded record's audio track or subtitle choice.
    void storedStateChanged();

private:
    VPPlayController(const VPPlayController &) = delete;
    VPPlayController &operator=(const VPPlayController &) = delete;

    // The adapter over record, opened, or null when it cannot play.
    VPMedia *openMedia(VPMediaInfo *record, bool restart);
    void replaceRecord(VPMediaInfo *record);
    void showStreamsOf(VPMedia *media, VPMediaInfo *record);
    // The loaded subtitle file that is chosen, or empty.
    QString chosenSubtitleFile() const;
    void applyVolume(double volume);
    void addTransform(int kind, int angle);
    void applyTransforms();
    void seekTo(int64_t target);
    int64_t mediaDuration() const;
    void stepFrame(bool forward);
    // Emits the progress held back by the spacing, once its time has come.
    void emitTrailingProgress();

    // Controller thread only, as are the other plain fields not said to be
    // guarded below (the transforms, the deinterlace mode, the stream lists).
    double m_volume;
    // Atomic, any thread.
    std::atomic<double> m_progress;
    // Set at construction, then read-only. Its parent deletes it, unless
    // that parent is this controller: then m_ownedPlayer holds it.
    ZTVideoPlayerControl *m_player;
    // The player's creation reference when it is this controller's child;
    // the destructor drops it before the media the player reads. Set at
    // construction.
    ZTRef<ZTVideoPlayerControl> m_ownedPlayer;
    // Atomic, any thread.
    std::atomic<int64_t> m_position;
    // Guarded by m_lock, as are its position and ended flag.
    ZTRef<VPMediaInfo> m_mediaInfo;
    // Controller thread only; the engine reaches it as its data source.
    ZTRef<VPMedia> m_media;
    // Guarded by m_lock, as is the held-back progress below.
    qint64 m_lastProgressSignal;
    bool m_progressHeldBack;
    int64_t m_heldBackPosition;
    double m_heldBackFraction;
    // Fires the held-back progress; lives on the controller's thread. Set at
    // construction, then read-only (the engine's threads queue its start).
    QTimer *m_trailingProgress;
    VPTransformChain m_transforms;
    int m_deinterlaceMode;
    VPStreamInfo m_audioStreams;
    VPStreamInfo m_subtitleStreams;
    // Taken by the engine's threads (events) and the controller's.
    ZTRef<ZTCriticalSection> m_lock;
    // Duration of the loaded media, for the progress the engine reports.
    // Atomic, any thread.
    std::atomic<int64_t> m_duration;
    // Atomic, any thread.
    std::atomic<MillisecondClock> m_clock;
};
