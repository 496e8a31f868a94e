// The video item where Qt Quick paints its scene with QPainter (the
// program's choice without a GPU); run only by the suite on that renderer.
#include "RenderTestSupport.h"

#include "TestFixtures.h"
#include "ZTDemuxerPlayerSource.h"
#include "ZTVideoPlayerControl.h"
#include "ZTVideoQuickItem.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

const QRgb Backdrop = qRgb(0xff, 0x00, 0xff);

// A real player showing a file's first picture in the test scene.
struct PaintedClip {
    PaintedClip(const QString &path, QSize itemSize)
        : control(new ZTVideoPlayerControl), source(path.toStdString(), false), scene(itemSize, control)
    {
        EXPECT_TRUE(source.isOpen()) << path.toStdString();
        control->setDataSource(&source);
        EXPECT_TRUE(processEventsUntil([&] { return scene.item()->picture().frame() != nullptr; }));
    }
    ~PaintedClip()
    {
        control->setDataSource(nullptr);
        processEventsUntil([&] { return scene.item()->picture().frame() == nullptr; });
        control->release();
    }

    ZTVideoPlayerControl *control;
    ZTDemuxerPlayerSource source;
    VideoScene scene;
};

} // namespace

TEST(ZTVideoQuickItemPainted, TheSceneIsPaintedWithoutOpenGL)
{
    VideoScene scene(QSize(160, 90), nullptr);
    EXPECT_EQ(scene.view().rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
}

// PQ greys below the knee show at the level ST 2084 gives them, with
// reference white (203 nits) as the display's white and a BT.1886
// display's 2.4 gamma: 255 * (nits / 203)^(1 / 2.4). Far brighter greys
// come out near white, still grey, not clipped to a colour.
TEST(ZTVideoQuickItemPainted, PqGreysShowAtTheLevelsOfTheirLight)
{
    const QSize itemSize(480, 144);
    PaintedClip shown(fixturePath("pq_greys.mkv"), itemSize);
    const QImage image = shown.scene.grab();
    const QRectF area = expectedPictureRect(itemSize, 160, 48);
    struct Case {
        double nits;
        int level;
    } cases[] = {{0, 0}, {50, 142}, {100, 190}};
    for (int block = 0; block < 3; ++block) {
        SCOPED_TRACE(cases[block].nits);
        const QRgb colour = image.pixel(pointIn(area, (block + 0.5) / 4.0, 0.5));
        for (int channel : {qRed(colour), qGreen(colour), qBlue(colour)})
            EXPECT_NEAR(channel, cases[block].level, 3) << colourText(colour).toStdString();
    }
    const QRgb bright = image.pixel(pointIn(area, 3.5 / 4.0, 0.5));
    EXPECT_GE(qGreen(bright), 240) << colourText(bright).toStdString();
    EXPECT_LE(std::abs(qRed(bright) - qGreen(bright)), 3) << colourText(bright).toStdString();
    EXPECT_LE(std::abs(qBlue(bright) - qGreen(bright)), 3) << colourText(bright).toStdString();
    EXPECT_TRUE(shown.scene.item()->showsScaledPicture());
}

// Fitted widths of an odd number of pixels: the bars still show as encoded
// and the picture reaches both of its sides (the edges of a full-width
// item included), with nothing of the backdrop inside it.
TEST(ZTVideoQuickItemPainted, PicturesFittedToAnOddSizeFillIt)
{
    struct Case {
        const char *clip;
        QSize item;
        int displayWidth, height;
    } cases[] = {
        {"colour_bt709_hd.mkv", {479, 300}, 1284, 720}, // full width, letterboxed
        {"colour_bt709_hd.mkv", {481, 300}, 1284, 720},
        {"colour_bt709_hd.mkv", {600, 201}, 1284, 720}, // pillarboxed, 357 wide
        {"rotate_grid_90.mp4", {400, 301}, 90, 160},    // stored 160x90 turned: 169 wide, 301 high
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        SCOPED_TRACE(c.item.width());
        PaintedClip shown(fixturePath(c.clip), c.item);
        const QImage image = shown.scene.grab();
        const QRectF area = expectedPictureRect(c.item, c.displayWidth, c.height);
        // Its outermost pixels: exact at the item's edges, one in elsewhere
        // (the expected area is not rounded to whole pixels).
        const QRect edges = area.toRect();
        const int left = edges.left() <= 0 ? 0 : edges.left() + 1;
        const int right = edges.right() >= c.item.width() - 1 ? c.item.width() - 1 : edges.right() - 1;
        const int top = edges.top() <= 0 ? 0 : edges.top() + 1;
        const int bottom = edges.bottom() >= c.item.height() - 1 ? c.item.height() - 1 : edges.bottom() - 1;
        const int x = (left + right) / 2, y = (top + bottom) / 2;
        for (QPoint at : {QPoint(left, y), QPoint(right, y), QPoint(x, top), QPoint(x, bottom)}) {
            EXPECT_FALSE(coloursNear(image.pixel(at), Backdrop, 30))
                << "picture at " << at.x() << "," << at.y() << ": " << colourText(image.pixel(at)).toStdString();
        }
        if (c.displayWidth == 1284) {
            for (int bar = 0; bar < 6; ++bar) {
                const QRgb colour = image.pixel(pointIn(area, (bar + 0.5) / 6.0, 0.5));
                EXPECT_TRUE(coloursNear(colour, EncodedBars[bar], OracleTolerance))
                    << "bar " << bar << ": " << colourText(colour).toStdString();
            }
            // The outermost columns belong to the outer bars.
            EXPECT_TRUE(coloursNear(image.pixel(left, y), EncodedBars[0], OracleTolerance));
            EXPECT_TRUE(coloursNear(image.pixel(right, y), EncodedBars[5], OracleTolerance));
        }
        // Beside the picture, where there is room, the backdrop.
        if (left > 0) {
            EXPECT_TRUE(coloursNear(image.pixel(left - 3, y), Backdrop, 2));
        }
        if (top > 0) {
            EXPECT_TRUE(coloursNear(image.pixel(x, top - 3), Backdrop, 2));
        }
    }
}

// Pictures are opaque whatever alpha their file carries, as the OpenGL path
// shows them: at half the item's opacity, a transparent red picture over
// the backdrop is an even mix of the two.
TEST(ZTVideoQuickItemPainted, PicturesAreOpaqueWhateverTheirAlpha)
{
    const QSize itemSize(320, 180);
    PaintedClip shown(fixturePath("transparent_red.nut"), itemSize);
    const QRgb opaque = shown.scene.grab().pixel(160, 90);
    EXPECT_TRUE(coloursNear(opaque, qRgb(255, 0, 0), 2)) << colourText(opaque).toStdString();
    shown.scene.item()->setOpacity(0.5);
    ASSERT_TRUE(processEventsUntil([&] { return !coloursNear(shown.scene.grab().pixel(160, 90), opaque, 2); }));
    const QRgb mixed = shown.scene.grab().pixel(160, 90);
    EXPECT_TRUE(coloursNear(mixed, qRgb(255, 0, 128), 3)) << colourText(mixed).toStdString();
}

// A picture is converted once: repaints of the window and resizes reuse
// it (a resize converts the same picture again at its new size, which
// counts as no new picture).
TEST(ZTVideoQuickItemPainted, EachPictureIsConvertedOnceWhateverTheRepaints)
{
    VideoScene scene(QSize(400, 300), nullptr);
    ZTVideoQuickItem *item = scene.item();
    ZTVideoFrame *first = makeFlatFrame(320, 180, Yuv{180, 100, 160});
    item->drawFrame(first, item->outputIndex());
    ASSERT_TRUE(processEventsUntil([&] { return item->uploads() == 1; }));
    const QRgb colour = scene.grab().pixel(200, 150);
    ASSERT_FALSE(coloursNear(colour, Backdrop, 30));
    for (int repaint = 0; repaint < 3; ++repaint) {
        scene.view().update();
        scene.grab();
    }
    scene.view().resize(QSize(300, 300));
    // The window takes its size before the item follows it.
    ASSERT_TRUE(
        processEventsUntil([&] { return scene.grab().size() == QSize(300, 300) && item->size() == QSizeF(300, 300); }));
    const QImage resized = scene.grab();
    const QRectF picture = expectedPictureRect(QSize(300, 300), 320, 180);
    EXPECT_TRUE(coloursNear(resized.pixel(picture.center().toPoint()), colour, 2));
    EXPECT_TRUE(coloursNear(resized.pixel(150, static_cast<int>(picture.top()) - 3), Backdrop, 2));
    EXPECT_EQ(item->uploads(), 1);

    ZTVideoFrame *second = makeFlatFrame(320, 180, Yuv{60, 128, 128});
    item->drawFrame(second, item->outputIndex());
    ASSERT_TRUE(processEventsUntil([&] { return item->uploads() == 2; }));
    EXPECT_FALSE(coloursNear(scene.grab().pixel(picture.center().toPoint()), colour, 30));
    item->drawFrame(nullptr, item->outputIndex());
    ASSERT_TRUE(processEventsUntil([&] { return coloursNear(scene.grab().pixel(150, 150), Backdrop, 2); }));
    EXPECT_TRUE(processEventsUntil([] { return liveRenderFrames.load() == 0; }));
}

// New pictures are converted on the converter's thread as they arrive and
// painted as it made them: pixel for pixel what ffmpeg's bilinear scaling
// (zimg, not the scaler in use) gives at the size shown. The first picture
// may be converted by the painter, should the window paint before the
// converter is done; every later one comes from the converter, since a
// paint meanwhile keeps the last picture.
TEST(ZTVideoQuickItemPainted, NewPicturesAreConvertedOnTheConvertersThread)
{
    const QSize itemSize(160, 90);
    VideoScene scene(itemSize, nullptr);
    ZTVideoQuickItem *item = scene.item();
    const std::function<int(int, int)> ramps[] = {
        [](int x, int y) { return 30 + x / 2 + y / 3; },
        [](int x, int y) { return 200 - x / 2 + y / 4; },
        [](int x, int y) { return 40 + y + x / 8; },
    };
    int aheadAfterFirst = 0;
    for (int shown = 0; shown < 3; ++shown) {
        SCOPED_TRACE(shown);
        ZTVideoFrame *frame = makePlanarFrame(320, 180, ramps[shown], [shown](int cx, int cy) {
            return Yuv{0, 70 + cx / (shown + 1), 200 - cx / 2 - cy / 2};
        });
        const QImage expected = ffmpegPictureOf(
            frame->avFrame(), "zscale=w=160:h=90:filter=bilinear:matrixin=470bg:rangein=limited,format=gbrp");
        ASSERT_EQ(expected.size(), itemSize);
        item->drawFrame(frame, item->outputIndex());
        ASSERT_TRUE(processEventsUntil([&] { return item->uploads() == shown + 1; }));
        if (shown == 0)
            aheadAfterFirst = item->picturesConvertedAhead();
        else
            EXPECT_EQ(item->picturesConvertedAhead(), aheadAfterFirst + shown);
        QString first;
        EXPECT_EQ(differingPixels(scene.grab(), expected, QRect(QPoint(0, 0), itemSize), &first), 0)
            << first.toStdString();
    }
    item->drawFrame(nullptr, item->outputIndex());
    scene.grab();
    EXPECT_TRUE(processEventsUntil([] { return liveRenderFrames.load() == 0; }));
}

// An item that goes while its converter has pictures to convert lets every
// picture go, and nothing is asked of the item after it went.
TEST(ZTVideoQuickItemPainted, AnItemGoingWhileItsPicturesAreConvertedReleasesThem)
{
    for (int pictures : {1, 4}) {
        SCOPED_TRACE(pictures);
        auto scene = std::make_unique<VideoScene>(QSize(640, 360), nullptr);
        ZTVideoQuickItem *item = scene->item();
        scene->grab();
        for (int i = 0; i < pictures; ++i)
            item->drawFrame(makeFlatFrame(1920, 1080, Yuv{60 + 30 * i, 128, 128}), item->outputIndex());
        scene.reset();
        EXPECT_TRUE(processEventsUntil([] { return liveRenderFrames.load() == 0; }));
    }
}

// A hidden item has nothing converted ahead: the picture it holds is
// converted when it shows again, and shows as ffmpeg makes it.
TEST(ZTVideoQuickItemPainted, AHiddenItemHasNothingConvertedUntilItShows)
{
    const QSize itemSize(160, 90);
    VideoScene scene(itemSize, nullptr);
    ZTVideoQuickItem *item = scene.item();
    scene.grab();
    item->setVisible(false);
    const QRgb colour = ffmpegColourOf(Yuv{180, 100, 160});
    item->drawFrame(makeFlatFrame(320, 180, Yuv{180, 100, 160}), item->outputIndex());
    EXPECT_EQ(item->pictureConverter(), nullptr) << "a converter was started for a hidden item";
    EXPECT_TRUE(coloursNear(scene.grab().pixel(80, 45), Backdrop, 2));
    item->setVisible(true);
    const QRgb shown = scene.grab().pixel(80, 45);
    EXPECT_TRUE(coloursNear(shown, colour, OracleTolerance)) << colourText(shown).toStdString();
    EXPECT_EQ(item->picturesConvertedAhead(), 0);
    item->drawFrame(nullptr, item->outputIndex());
    scene.grab();
    EXPECT_TRUE(processEventsUntil([] { return liveRenderFrames.load() == 0; }));
}
