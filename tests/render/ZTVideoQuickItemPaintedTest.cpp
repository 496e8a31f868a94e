// The video item where Qt Quick paints its scene with QPainter (the
// program's choice without a GPU); run only by the suite on that renderer.
#include "RenderTestSupport.h"

#include "TestFixtures.h"
#include "ZTDemuxerPlayerSource.h"
#include "ZTVideoPlayerControl.h"
#include "ZTVideoQuickItem.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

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
// and the picture reaches both sides of the item, with nothing of the
// backdrop beside it.
TEST(ZTVideoQuickItemPainted, PicturesFittedToAnOddWidthFillIt)
{
    for (QSize itemSize : {QSize(479, 300), QSize(481, 300), QSize(333, 200)}) {
        SCOPED_TRACE(itemSize.width());
        PaintedClip shown(fixturePath("colour_bt709_hd.mkv"), itemSize);
        const QImage image = shown.scene.grab();
        const QRectF area = expectedPictureRect(itemSize, 1284, 720);
        for (int bar = 0; bar < 6; ++bar) {
            const QRgb colour = image.pixel(pointIn(area, (bar + 0.5) / 6.0, 0.5));
            EXPECT_TRUE(coloursNear(colour, EncodedBars[bar], OracleTolerance))
                << "bar " << bar << ": " << colourText(colour).toStdString();
        }
        const int y = itemSize.height() / 2;
        EXPECT_TRUE(coloursNear(image.pixel(1, y), EncodedBars[0], OracleTolerance))
            << colourText(image.pixel(1, y)).toStdString();
        EXPECT_TRUE(coloursNear(image.pixel(itemSize.width() - 2, y), EncodedBars[5], OracleTolerance))
            << colourText(image.pixel(itemSize.width() - 2, y)).toStdString();
        // Above and below the picture, the backdrop.
        EXPECT_TRUE(coloursNear(image.pixel(itemSize.width() / 2, 2), Backdrop, 2));
    }
}

// A picture is converted once: repaints of the window and resizes reuse
// it (a resize converts the same picture again at its new size, which
// counts as no new picture).
TEST(ZTVideoQuickItemPainted, EachPictureIsConvertedOnceWhateverTheRepaints)
{
    VideoScene scene(QSize(400, 300), nullptr);
    ZTVideoQuickItem *item = scene.item();
    ZTVideoFrame *first = makePlanarFrame(
        320, 180, [](int, int) { return 180; },
        [](int, int) {
            return Yuv{0, 100, 160};
        });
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

    ZTVideoFrame *second = makePlanarFrame(
        320, 180, [](int, int) { return 60; },
        [](int, int) {
            return Yuv{0, 128, 128};
        });
    item->drawFrame(second, item->outputIndex());
    ASSERT_TRUE(processEventsUntil([&] { return item->uploads() == 2; }));
    EXPECT_FALSE(coloursNear(scene.grab().pixel(picture.center().toPoint()), colour, 30));
    item->drawFrame(nullptr, item->outputIndex());
    ASSERT_TRUE(processEventsUntil([&] { return coloursNear(scene.grab().pixel(150, 150), Backdrop, 2); }));
    EXPECT_TRUE(processEventsUntil([] { return liveRenderFrames.load() == 0; }));
}
