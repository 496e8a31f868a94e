#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>

class ZTVideoFrame;
class ZTVideoPlayerControl;
class ZTVideoPlayerDataSource;

// A video output without a screen, fed the way the video item is (a queued
// connection to gotFrame): counts the pictures that arrive, releases them,
// and notes how far each was from the playback clock when it arrived. The
// clock is the player's position while audio plays, else a wall clock that
// starts at the first picture's time.
class PlayVideoOutput : public QObject {
    Q_OBJECT

public:
    // Both are borrowed and must outlive the output's use.
    PlayVideoOutput(ZTVideoPlayerControl *player, ZTVideoPlayerDataSource *source, QObject *parent = nullptr);

    int pictureCount() const { return m_pictures; }
    // The time of the last picture that arrived; -1 before any.
    int64_t lastPictureUs() const { return m_lastPictureUs; }
    // The largest distance between a picture's time and the clock, in µs,
    // over the pictures that arrived since the last startMeasuring().
    int64_t largestGapUs() const { return m_largestGapUs; }
    // Pictures shown while paused (the first one, a seek's) have no clock
    // to be measured against: measure from here on.
    void startMeasuring() { m_measuring = true; }

public slots:
    void takeFrame(const ZTVideoFrame *frame, int index);

private:
    int64_t clockUs(int64_t frameTimeUs);

    // Main thread only, as is every field: the pictures arrive queued.
    ZTVideoPlayerControl *m_player;
    ZTVideoPlayerDataSource *m_source;
    int m_index;
    int m_pictures = 0;
    int64_t m_lastPictureUs = -1;
    bool m_measuring = false;
    int64_t m_largestGapUs = 0;
    QElapsedTimer m_wallClock;
    int64_t m_wallAnchorUs = 0;
};
