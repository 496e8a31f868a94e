#pragma once

#include "ZTPlayerDelegate.h"

#include <QObject>

#include <atomic>

class CountingPlayerSource;

// The player's delegate in a headless run: counts end reports and tells how
// many fetched pictures were never shown (dropped as late).
class PlayMonitor : public QObject, public ZTPlayerDelegate {
    Q_OBJECT

public:
    // source is borrowed: the source the player pulls from.
    explicit PlayMonitor(CountingPlayerSource *source, QObject *parent = nullptr);

    int endReports() const { return m_endReports.load(); }
    // Pictures fetched before the last shown one that were not shown.
    int droppedPictures() const;

    void onPlayStarted(ZTVideoPlayerControl *) override {}
    void onPlayEnded(ZTVideoPlayerControl *control) override;
    void onPlayPaused(ZTVideoPlayerControl *) override {}
    void onPlayProgress(ZTVideoPlayerControl *, int64_t) override {}
    int onVideoFrame(ZTVideoPlayerControl *control, const ZTVideoFrame *frame, ZTVideoFrame **replacement,
                     int ordinal) override;
    int onAudioFrame(ZTVideoPlayerControl *, ZTAudioFrame *, ZTAudioFrame **) override { return -1; }

signals:
    // Emitted on the player's threads; connect queued.
    void ended();

private:
    // Set in the constructor, never changed.
    CountingPlayerSource *m_source;
    // Atomic, any thread.
    std::atomic<int> m_endReports{0};
    // Worker thread only while playing; read once the player is unloaded.
    std::atomic<int> m_shown{0};
    std::atomic<int> m_fetchedWhenShown{0};
};
