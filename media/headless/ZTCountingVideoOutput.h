#pragma once

#include <QObject>

#include <cstdint>
#include <mutex>
#include <vector>

class ZTVideoFrame;
class ZTVideoPlayerControl;

// A video output without a screen: it registers with a player, takes the
// pictures addressed to it and notes what arrived when. For driving the
// engine headless (tools, benchmarks, tests). Pictures are taken on the
// player's worker thread (a direct connection), so arrival times are those
// of the presentation itself. Destroy it after the player, or while the
// player is not presenting.
class ZTCountingVideoOutput : public QObject {
    Q_OBJECT

public:
    struct Presentation {
        int64_t frameTimeUs; // the picture's time
        int64_t arrivalUs;   // steady clock, microseconds
    };

    explicit ZTCountingVideoOutput(ZTVideoPlayerControl *player, QObject *parent = nullptr);

    int index() const { return m_index; }
    int pictureCount() const;
    // Emissions without a picture (the output was asked to clear).
    int clearCount() const;
    std::vector<Presentation> presentations() const;

    static int64_t steadyNowUs();

public slots:
    void takeFrame(const ZTVideoFrame *frame, int index);

private:
    // Set at construction, read-only after.
    const int m_index;
    mutable std::mutex m_mutex;
    // Guarded by m_mutex.
    std::vector<Presentation> m_presentations;
    int m_clearCount;
};
