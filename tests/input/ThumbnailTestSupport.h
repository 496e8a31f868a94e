#pragma once

#include "ZTRef.h"
#include "ZTThumbnail.h"
#include "ZTThumbnailerDelegate.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// ffprobe's and ffmpeg's view of a clip for the preview tests.
struct ProbedKeyFrames {
    // The file's start (ffprobe's start_time) and length, microseconds.
    int64_t startUs = 0;
    int64_t durationUs = 0;
    // Presentation times of the video key frames on the file's own time
    // line, microseconds, in order.
    std::vector<int64_t> keyUs;
    // Upright display size: stored size, sample aspect and rotation applied.
    double displayWidth = 0;
    double displayHeight = 0;
};
ProbedKeyFrames probeKeyFrames(const QString &path);
// Position in keyUs of the key frame shown for a time from the file's
// start: the last at or before it, else the first.
int shownKeyFrame(const ProbedKeyFrames &probed, int64_t timeUs);
// Height of a picture width pixels wide at the display aspect.
int displayHeightAt(const ProbedKeyFrames &probed, int width);
// ffmpeg's pictures of every key frame (-skip_frame nokey), turned upright
// as ffmpeg does it and scaled to width x height, as RGBA.
std::vector<QByteArray> ffmpegKeyFramePictures(const QString &path, int width, int height);
// Mean absolute difference of the colour channels of two RGBA pictures of
// the same size (0 to 255).
double meanDifference(const uint8_t *rgba, const QByteArray &reference);

// Records what a thumbnailer reports. A gate can hold the worker inside its
// first picture report, so that a test decides what is waiting meanwhile.
class ThumbnailRecorder : public ZTThumbnailerDelegate {
public:
    struct Delivery {
        int64_t requestedUs;
        ZTRef<ZTThumbnail> picture;
    };

    void onThumbnailerOpened(ZTThumbnailer *thumbnailer, int result) override;
    void onThumbnailReady(ZTThumbnailer *thumbnailer, int64_t requestedUs, ZTThumbnail *picture) override;
    void onIndexProgress(ZTThumbnailer *thumbnailer, double fraction) override;

    // The open result; fails the test when none comes.
    int waitOpened();
    // The next picture delivered for requestedUs after the ones already
    // taken (null when the file had none); fails the test when no delivery
    // for it comes.
    ZTRef<ZTThumbnail> waitFor(int64_t requestedUs);
    // Waits until the last index report is 1.
    bool waitIndexDone();
    // Until openGate(), the worker waits inside its first picture report.
    void closeGate();
    void openGate();
    // Whether the worker is waiting at the gate.
    bool waitAtGate();

    int deliveryCount();
    std::vector<int64_t> requestedTimes();
    std::vector<double> indexReports();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_opened = false;
    int m_openResult = 0;
    std::vector<Delivery> m_deliveries;
    size_t m_consumed = 0;
    std::vector<double> m_indexReports;
    bool m_gateClosed = false;
    bool m_atGate = false;
};
