#pragma once

#include "TestImages.h"
#include "ZTVideoFrame.h"
#include "ZTVideoPlayerDataSource.h"

#include <QColor>
#include <QImage>
#include <QQuickView>
#include <QRect>
#include <QRectF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct AVFrame;
class ZTVideoPlayerControl;
class ZTVideoQuickItem;

// ffmpeg's RGB for a picture made in memory (planar 4:2:0, even sizes),
// through the given filter chain (which converts it to RGB).
QImage ffmpegPictureOf(const AVFrame *picture, const QString &filters);

// The first picture of a fixture clip, straight from the decoder (a new
// reference), or null.
ZTVideoFrame *firstPicture(const QString &clip);

// Where a picture of displayWidth x height lands in an item: as large as
// fits with its aspect kept, centred.
QRectF expectedPictureRect(QSize item, int displayWidth, int height);
// A point of the picture at fractions of its size.
QPoint pointIn(const QRectF &picture, double fx, double fy);
// How many pixels of area differ between shown and expected by more than
// OracleTolerance; *first describes the first of them.
int differingPixels(const QImage &shown, const QImage &expected, const QRect &area, QString *first);

// Frames made in memory count themselves, so a test sees each one go.
extern std::atomic<int> liveRenderFrames;
struct Yuv {
    int y, u, v;
};
// A planar picture in memory; luma(x, y) gives Y, chroma(cx, cy) gives U
// and V of each chroma sample (4:2:0: one per 2x2 block, rounded up).
ZTVideoFrame *makePlanarFrame(int width, int height, const std::function<int(int, int)> &luma,
                              const std::function<Yuv(int, int)> &chroma, int64_t timeUs = 0, int sarNum = 0,
                              int sarDen = 1);
// A 4:2:0 picture of one colour, all samples colour (its y, u and v).
ZTVideoFrame *makeFlatFrame(int width, int height, Yuv colour, int sarNum = 0, int sarDen = 1);
// ffmpeg's RGB for a flat picture of colour (BT.601, limited range), as
// ffmpegPictureOf() makes it.
QRgb ffmpegColourOf(Yuv colour);
// The pixel at x, y of a picture of B, G, R, A rows.
QRgb bgraPixelAt(const AVFrame *pixels, int x, int y);
// The same picture stored bottom-up (negative line sizes).
ZTVideoFrame *makeBottomUpFrame(int width, int height, const std::function<int(int, int)> &luma,
                                const std::function<Yuv(int, int)> &chroma);

// Flat pictures every 40 ms, made in memory; no audio.
class GeneratedSource : public ZTVideoPlayerDataSource {
public:
    GeneratedSource(int pictures, int width, int height);

    ZTAudioDescription *audioDescription() override { return nullptr; }
    int64_t audioDuration() override { return 0; }
    int nextAudioFrame(ZTAudioFrame **frame) override;
    int seekTo(int64_t timeUs) override;
    bool hasAudio() override { return false; }
    int64_t videoDuration() override;
    int nextVideoFrame(ZTVideoFrame **frame) override;
    bool hasVideo() override { return true; }
    int64_t duration() override { return videoDuration(); }
    ZTVideoDescription *videoDescription() override { return nullptr; }
    float frameRate() override { return 25.0f; }

    static constexpr int64_t IntervalUs = 40000;

private:
    const int m_pictures;
    const int m_width;
    const int m_height;
    std::mutex m_mutex;
    int m_next = 0;
};

// Processes events until condition holds; false after a generous hang guard.
bool processEventsUntil(const std::function<bool()> &condition);
// The same without processing events: queued calls stay queued.
bool waitWithoutEvents(const std::function<bool()> &condition);

// VideoScene.qml in a window of the given size, its item bound to player
// (which may be null).
class VideoScene {
public:
    VideoScene(QSize size, ZTVideoPlayerControl *player);
    ~VideoScene();

    ZTVideoQuickItem *item() const { return m_item; }
    QQuickView &view() { return *m_view; }
    QImage grab();

private:
    std::unique_ptr<QQuickView> m_view;
    ZTVideoQuickItem *m_item = nullptr;
};
