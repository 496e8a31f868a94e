#pragma once

#include "ZTThumbnailerDelegate.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <string>

class ZTThumbnailer;

// A pointer moving along the seek bar while the clip plays: a request to a
// thumbnailer over the same file at every pointer event (60 a second),
// sweeping the length back and forth, as the seek-bar preview asks.
class HoverSweep : public QObject, public ZTThumbnailerDelegate {
public:
    HoverSweep(const std::string &path, double sweepSeconds);
    ~HoverSweep() override;

    void start();
    void stop();
    int requests() const { return m_requests; }
    int previews() const { return m_previews.load(); }

    void onThumbnailerOpened(ZTThumbnailer *thumbnailer, int result) override;
    void onThumbnailReady(ZTThumbnailer *thumbnailer, int64_t requestedUs, ZTThumbnail *picture) override;
    void onIndexProgress(ZTThumbnailer *thumbnailer, double fraction) override;

private:
    void move();

    ZTThumbnailer *m_thumbnailer;
    QTimer m_pointer;
    double m_sweepSeconds;
    int m_step;
    int m_requests;
    std::atomic<int> m_previews;
};
