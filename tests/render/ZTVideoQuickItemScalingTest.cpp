#include "RenderTestSupport.h"

#include "ZTVideoQuickItem.h"

#include <QRectF>

#include <gtest/gtest.h>

// Under the suite's software OpenGL, pictures shown below their size are
// scaled and converted on the CPU; the rest, and every picture with CPU
// scaling off, take the shader. Both must show what ffmpeg shows.

namespace {

const QRgb Backdrop = qRgb(0xff, 0x00, 0xff);

void expectBars(const QImage &image, const QRectF &area)
{
    for (int bar = 0; bar < 6; ++bar) {
        const QRgb colour = image.pixel(pointIn(area, (bar + 0.5) / 6.0, 0.5));
        EXPECT_TRUE(coloursNear(colour, EncodedBars[bar], OracleTolerance))
            << "bar " << bar << ": " << colourText(colour).toStdString() << " expected "
            << colourText(EncodedBars[bar]).toStdString();
    }
}

// A smooth 320x180 picture: luma and both chroma planes ramp across it.
ZTVideoFrame *rampPicture()
{
    return makePlanarFrame(
        320, 180, [](int x, int y) { return 30 + x / 2 + y / 3; },
        [](int cx, int cy) {
            return Yuv{0, 70 + cx, 200 - cx / 2 - cy / 2};
        });
}

} // namespace

TEST(ZTVideoQuickItemScaling, BarsShowAsEncodedByEitherPath)
{
    struct Case {
        const char *clip;
        QSize item;
        bool scaledWhenAllowed;
    } cases[] = {
        {"colour_bt601_sd.mkv", {160, 90}, true},      // 240x48 shown at 160x32
        {"colour_nv12_sd.nut", {160, 90}, true},       // two planes
        {"colour_jpeg_full.mkv", {160, 90}, true},     // full range
        {"colour_422_bt709.mkv", {160, 90}, true},     // 4:2:2
        {"colour_444_bt601.mkv", {160, 90}, true},     // 4:4:4
        {"colour_gbrp.mkv", {160, 90}, true},          // planar RGB
        {"colour_bgr0.mkv", {160, 90}, true},          // packed RGB
        {"colour_10bit_bt709.mkv", {480, 270}, true},  // 1284x720, 10 bits
        {"colour_hd_untagged.mkv", {480, 270}, true},  // untagged HD: BT.709
        {"colour_bt601_sd.mkv", {480, 270}, false},    // magnified
        {"colour_bt2020_10bit.mkv", {160, 90}, false}, // wide gamut: mapped by the shader
        {"colour_bt709_hd.mkv", {1284, 720}, true},    // its own size
    };
    for (const Case &c : cases) {
        for (bool allowed : {true, false}) {
            SCOPED_TRACE(c.clip);
            SCOPED_TRACE(c.item.width());
            SCOPED_TRACE(allowed ? "CPU scaling allowed" : "shader only");
            ZTVideoFrame *frame = firstPicture(c.clip);
            ASSERT_NE(frame, nullptr);
            const int width = frame->avFrame()->width, height = frame->avFrame()->height;
            VideoScene scene(c.item, nullptr);
            scene.item()->setCpuScalingAllowed(allowed);
            scene.item()->drawFrame(frame, scene.item()->outputIndex());
            const QImage image = scene.grab();
            EXPECT_EQ(scene.item()->showsScaledPicture(), allowed && c.scaledWhenAllowed);
            expectBars(image, expectedPictureRect(c.item, width, height));
            scene.item()->drawFrame(nullptr, scene.item()->outputIndex());
        }
    }
}

// Every pixel of a picture halved on the CPU is what ffmpeg's bilinear
// scaling (zimg, not the scaler in use) gives at that size.
TEST(ZTVideoQuickItemScaling, ScaledPicturesMatchFfmpegPixelForPixel)
{
    const QSize itemSize(160, 90);
    ZTVideoFrame *frame = rampPicture();
    const QImage expected = ffmpegPictureOf(
        frame->avFrame(), "zscale=w=160:h=90:filter=bilinear:matrixin=470bg:rangein=limited,format=gbrp");
    ASSERT_EQ(expected.size(), itemSize);
    VideoScene scene(itemSize, nullptr);
    scene.item()->drawFrame(frame, scene.item()->outputIndex());
    const QImage image = scene.grab();
    ASSERT_TRUE(scene.item()->showsScaledPicture());
    QString first;
    EXPECT_EQ(differingPixels(image, expected, QRect(QPoint(0, 0), itemSize), &first), 0) << first.toStdString();
    // The renderer lets the picture go when it draws the cleared item.
    scene.item()->drawFrame(nullptr, scene.item()->outputIndex());
    scene.grab();
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

// A resize scales the shown picture again without counting a new upload;
// grown past the picture's own size it goes back to the shader, and both
// fit the picture to the new size.
TEST(ZTVideoQuickItemScaling, ResizingScalesTheShownPictureAgain)
{
    VideoScene scene(QSize(200, 150), nullptr);
    ZTVideoQuickItem *item = scene.item();
    ZTVideoFrame *frame = makeFlatFrame(320, 180, Yuv{180, 100, 160});
    const QRgb colour =
        ffmpegPictureOf(frame->avFrame(), "zscale=matrixin=470bg:rangein=limited,format=gbrp").pixel(160, 90);
    item->drawFrame(frame, item->outputIndex());
    struct Step {
        QSize size;
        bool scaled;
    } steps[] = {{{200, 150}, true}, {{300, 100}, true}, {{160, 90}, true}, {{640, 360}, false}};
    int allocations = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.size.width());
        scene.view().resize(step.size);
        // The window takes its size before the item follows it.
        ASSERT_TRUE(
            processEventsUntil([&] { return scene.grab().size() == step.size && item->size() == QSizeF(step.size); }));
        const QImage image = scene.grab();
        EXPECT_EQ(item->showsScaledPicture(), step.scaled);
        EXPECT_EQ(item->uploads(), 1);
        EXPECT_GT(item->textureAllocations(), allocations) << "textures of the new size";
        allocations = item->textureAllocations();
        const QRectF picture = expectedPictureRect(step.size, 320, 180);
        EXPECT_TRUE(coloursNear(image.pixel(picture.center().toPoint()), colour, OracleTolerance))
            << colourText(image.pixel(picture.center().toPoint())).toStdString();
        for (QPointF corner : {picture.topLeft() + QPointF(1, 1), picture.bottomRight() - QPointF(2, 2)})
            EXPECT_TRUE(coloursNear(image.pixel(corner.toPoint()), colour, OracleTolerance))
                << "corner " << corner.x() << "," << corner.y();
        if (picture.height() < step.size.height() - 4) {
            const QPoint outside(step.size.width() / 2, static_cast<int>(picture.top()) - 3);
            EXPECT_TRUE(coloursNear(image.pixel(outside), Backdrop, 2))
                << colourText(image.pixel(outside)).toStdString();
        }
    }
    item->drawFrame(nullptr, item->outputIndex());
    scene.grab();
    EXPECT_EQ(liveRenderFrames.load(), 0);
}
