/*
 * Supports the render tests by building 4:2:0 pictures in memory, handing them to a QML scene or
 * to a GeneratedSource player, and comparing what is shown with what an ffmpeg process makes of
 * the same planes. Every frame made here is a CountedFrame, so liveRenderFrames tells a test
 * whether every picture was let go. expectedPictureRect and pointIn give where a picture should
 * land, and differingPixels counts the pixels that disagree. The polling helpers wait up to 60
 * seconds, either pumping the event loop or not, so a test can wait on converter threads without
 * running queued calls.
 */
#include "RenderTestSupport.h"

#include "TItemPictureConverter.h"
#include "TestFixtures.h"
#include "TestPictures.h"
#include "TestProcess.h"
#include "ZTDemuxerSource.h"
#include "ZTRef.h"
#include "ZTVideoQuickItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlContext>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

// Raised by each CountedFrame constructed and lowered by each destroyed, so it reads zero once
// every in-memory frame is gone.
std::atomic<int> liveRenderFrames{0};

namespace {

class CountedFrame : public ZTVideoFrame {
public:
    CountedFrame(AVFrame *frame) : ZTVideoFrame(frame, nullptr) { ++liveRenderFrames; }
    ~CountedFrame() override { --liveRenderFrames; }
};

void fillPicture(AVFrame *frame, const std::function<int(int, int)> &luma, const std::function<Yuv(int, int)> &chroma)
{
    for (int y = 0; y < frame->height; ++y) {
        for (int x = 0; x < frame->width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(luma(x, y));
    }
    // Chroma is half size rounded up: a 5x3 picture has 3x2 chroma samples, so chroma(cx, cy) is
    // asked for cx 0..2 and cy 0..1.
    for (int cy = 0; cy < (frame->height + 1) / 2; ++cy) {
        for (int cx = 0; cx < (frame->width + 1) / 2; ++cx) {
            const Yuv sample = chroma(cx, cy);
            frame->data[1][cy * frame->linesize[1] + cx] = static_cast<uint8_t>(sample.u);
            frame->data[2][cy * frame->linesize[2] + cx] = static_cast<uint8_t>(sample.v);
        }
    }
}

} // namespace

QImage ffmpegPictureOf(const AVFrame *picture, const QString &filters)
{
    QTemporaryFile raw;
    if (!raw.open()) {
        ADD_FAILURE() << "no temporary file";
        return QImage();
    }
    // Rows are written without their line padding, Y then U then V, so the file is the tightly
    // packed yuv420p layout that -s size describes.
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? picture->width : (picture->width + 1) / 2;
        const int rows = plane == 0 ? picture->height : (picture->height + 1) / 2;
        for (int row = 0; row < rows; ++row) {
            const uint8_t *line = picture->data[plane] + static_cast<ptrdiff_t>(row) * picture->linesize[plane];
            raw.write(reinterpret_cast<const char *>(line), width);
        }
    }
    // Flushed so the ffmpeg process reads every byte; the file itself lasts until raw goes out of
    // scope on return.
    raw.flush();
    const QString size = QStringLiteral("%1x%2").arg(picture->width).arg(picture->height);
    const TestProcessResult result = runTestProcess(
        "ffmpeg", {"-v", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-i", raw.fileName(), "-vf",
                   filters, "-frames:v", "1", "-f", "image2pipe", "-c:v", "png", "-"});
    // If ffmpeg fails, its output is empty and the image null; the failure is recorded with
    // ffmpeg's error text, and a null image is still returned.
    QImage image = QImage::fromData(result.standardOutput, "PNG");
    EXPECT_FALSE(image.isNull()) << result.standardError.toStdString();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QRectF expectedPictureRect(QSize item, int displayWidth, int height)
{
    const double box = static_cast<double>(item.width()) / item.height();
    const double picture = static_cast<double>(displayWidth) / height;
    double width = item.width();
    double tall = item.height();
    // Example: item 600x201 (ratio 2.985) and picture 1284x720 (1.783); the picture is not wider,
    // so width = 201 * 1.783 = 358.4 and x = (600 - 358.4) / 2 = 120.8.
    if (picture > box)
        tall = item.width() / picture;
    else
        width = item.height() * picture;
    return QRectF((item.width() - width) / 2.0, (item.height() - tall) / 2.0, width, tall);
}

QPoint pointIn(const QRectF &picture, double fx, double fy)
{
    // Truncates rather than rounds: x 120.8 + 0.5 * 358.4 gives 300, and a fraction of 1.0 can
    // land one pixel past the picture.
    return QPoint(static_cast<int>(picture.x() + fx * picture.width()),
                  static_cast<int>(picture.y() + fy * picture.height()));
}

int differingPixels(const QImage &shown, const QImage &expected, const QRect &area, QString *first)
{
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The post-increment tests the count before raising it, so only the first differing
            // pixel is described; first must be non-null once any pixel differs, and both images
            // must cover area.
            if (!coloursNear(shown.pixel(x, y), expected.pixel(x, y), OracleTolerance) && differing++ == 0)
                *first = QStringLiteral("at %1,%2: %3 expected %4")
                             .arg(x)
                             .arg(y)
                             .arg(colourText(shown.pixel(x, y)), colourText(expected.pixel(x, y)));
        }
    }
    return differing;
}

ZTVideoFrame *makePlanarFrame(int width, int height, const std::function<int(int, int)> &luma,
                              const std::function<Yuv(int, int)> &chroma, int64_t timeUs, int sarNum, int sarDen)
{
    // A failed allocation gives null; otherwise the caller receives a new reference and takes it
    // over, as the tests do with ZTRef::adopt.
    AVFrame *frame = allocateYuv420Picture(width, height, sarNum, sarDen);
    if (!frame)
        return nullptr;
    fillPicture(frame, luma, chroma);
    // Microseconds as the time base.
    frame->pts = timeUs;
    auto *picture = new CountedFrame(frame);
    // With this time base, a GeneratedSource picture at index 3 carries pts 120000, that is 120
    // ms.
    picture->setTimeBase(1, 1000000);
    return picture;
}

ZTVideoFrame *makeFlatFrame(int width, int height, Yuv colour, int sarNum, int sarDen)
{
    return makePlanarFrame(
        width, height, [colour](int, int) { return colour.y; }, [colour](int, int) { return colour; }, 0, sarNum,
        sarDen);
}

ZTVideoFrame *makeBottomUpFrame(int width, int height, const std::function<int(int, int)> &luma,
                                const std::function<Yuv(int, int)> &chroma)
{
    AVFrame *frame = allocateYuv420Picture(width, height, 0, 1);
    if (!frame)
        return nullptr;
    // Fill upside down, then point each plane at its last row with a
    // negative line size, which turns it the right way up again.
    fillPicture(
        frame, [&](int x, int y) { return luma(x, height - 1 - y); },
        [&](int cx, int cy) { return chroma(cx, (height + 1) / 2 - 1 - cy); });
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : (height + 1) / 2;
        // For a height of 5, luma then starts at row 4 and chroma, with 3 rows, at row 2; the
        // negated stride walks back up from there.
        frame->data[plane] += static_cast<ptrdiff_t>(rows - 1) * frame->linesize[plane];
        frame->linesize[plane] = -frame->linesize[plane];
    }
    // Unlike makePlanarFrame, no pts or time base is set here.
    return new CountedFrame(frame);
}

GeneratedSource::GeneratedSource(int pictures, int width, int height)
    : m_pictures(pictures), m_width(width), m_height(height)
{
}

int GeneratedSource::nextAudioFrame(ZTAudioFrame **frame)
{
    *frame = nullptr;
    return ZTPullResult::Ended;
}

int GeneratedSource::seekTo(int64_t timeUs)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Rounds down to the picture at or before timeUs and clamps past the end to m_pictures, so the
    // next pull reports Ended; 100000 us gives picture 2.
    m_next = static_cast<int>(std::min<int64_t>(timeUs / IntervalUs, m_pictures));
    return 0;
}

int64_t GeneratedSource::videoDuration()
{
    return m_pictures * IntervalUs;
}

int GeneratedSource::nextVideoFrame(ZTVideoFrame **frame)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    *frame = nullptr;
    if (m_next >= m_pictures)
        return ZTPullResult::Ended;
    // Taken under the same mutex as seekTo, so a seek from another thread never lands mid-pull;
    // each pull makes a fresh mid-grey picture at index * 40 ms.
    const int index = m_next++;
    *frame = makePlanarFrame(
        m_width, m_height, [](int, int) { return 128; },
        [](int, int) {
            return Yuv{0, 128, 128};
        },
        index * IntervalUs);
    return ZTPullResult::Frame;
}

namespace {
bool pollUntil(const std::function<bool()> &condition, bool processEvents)
{
    QElapsedTimer guard;
    guard.start();
    while (!condition()) {
        // Checks the condition about once a millisecond, pumping up to 5 ms of events per turn
        // when asked, and gives up after 60 seconds.
        if (guard.elapsed() > 60000)
            return false;
        if (processEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}
} // namespace

bool processEventsUntil(const std::function<bool()> &condition)
{
    return pollUntil(condition, true);
}

bool waitWithoutEvents(const std::function<bool()> &condition)
{
    return pollUntil(condition, false);
}

VideoScene::VideoScene(QSize size, ZTVideoPlayerControl *player) : m_view(std::make_unique<QQuickView>())
{
    // A function-local static registers the QML type once per process, however many scenes are
    // made.
    static const bool registered = [] {
        ZTVideoQuickItem::registerType();
        return true;
    }();
    (void)registered;
    m_view->rootContext()->setContextProperty("testPlayer", QVariant::fromValue(player));
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setSource(QUrl::fromLocalFile(sourcePath("tests/render/VideoScene.qml")));
    EXPECT_EQ(m_view->status(), QQuickView::Ready) << "VideoScene.qml did not load";
    m_view->resize(size);
    m_view->show();
    // The window is exposed before the item is looked up, so a first grab renders a shown window.
    EXPECT_TRUE(processEventsUntil([&] { return m_view->isExposed(); }));
    // The item is found by the objectName "video"; if the QML did not load, m_item stays null and
    // the failures above are reported.
    m_item = m_view->rootObject() ? m_view->rootObject()->findChild<ZTVideoQuickItem *>("video") : nullptr;
    EXPECT_NE(m_item, nullptr);
}

VideoScene::~VideoScene() = default;

QImage VideoScene::grab()
{
    // Where Qt Quick paints, a picture handed to the item shows once its
    // converter has made it, which then asks for the redraw.
    if (const std::shared_ptr<TItemPictureConverter> converter = m_item ? m_item->pictureConverter() : nullptr) {
        // Waits without processing events so no queued call runs meanwhile, then update() marks
        // the item for the repaint that grabWindow renders.
        EXPECT_TRUE(waitWithoutEvents([&] { return converter->idle(); }));
        m_item->update();
    }
    return m_view->grabWindow().convertToFormat(QImage::Format_ARGB32);
}

QRgb ffmpegColourOf(Yuv colour)
{
    const auto frame = ZTRef<ZTVideoFrame>::adopt(makeFlatFrame(320, 180, colour));
    // The middle of a flat 320x180 frame, converted by zscale as BT.601 limited range to planar
    // RGB.
    return ffmpegPictureOf(frame->avFrame(), "zscale=matrixin=470bg:rangein=limited,format=gbrp").pixel(160, 90);
}

QRgb bgraPixelAt(const AVFrame *pixels, int x, int y)
{
    const uint8_t *pixel = pixels->data[0] + static_cast<ptrdiff_t>(y) * pixels->linesize[0] + 4 * x;
    // Bytes are stored B, G, R, A; alpha is dropped and the result is opaque.
    return qRgb(pixel[2], pixel[1], pixel[0]);
}

ZTVideoFrame *firstPicture(const QString &clip)
{
    auto source = ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(fixturePathUtf8(clip).c_str()));
    if (source->open(0) != 0)
        return nullptr;
    // A pull may yield no frame before the stream ends, so up to 1000 pulls are tried, stopping
    // early at end of video.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (ZTVideoFrame *frame = source->nextVideoFrame())
            return frame;
        if (source->isEndOfStream(ZTMediaKind::Video))
            break;
    }
    return nullptr;
}
