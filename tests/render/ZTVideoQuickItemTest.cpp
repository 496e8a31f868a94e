#include "RenderTestSupport.h"

#include "DisplayMatrixFile.h"
#include "TestFixtures.h"
#include "ZTCountingVideoOutput.h"
#include "ZTDeinterlacer.h"
#include "ZTDemuxerPlayerSource.h"
#include "ZTDemuxerSource.h"
#include "ZTRef.h"
#include "ZTVideoPlayerControl.h"
#include "ZTVideoQuickItem.h"

#include <QPointF>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

const QRgb Backdrop = qRgb(0xff, 0x00, 0xff);
// The grid clips: four flat blocks, sampled at their centres.
const QPointF BlockCentres[] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

// A real player showing a file's first picture in the test scene.
class ShownClip {
public:
    ShownClip(const QString &path, QSize itemSize, int deinterlace = ZTDeinterlacer::Auto)
        : control(new ZTVideoPlayerControl),
          source(path.toStdString(), false),
          scene(std::make_unique<VideoScene>(itemSize, control))
    {
        EXPECT_TRUE(source.isOpen()) << path.toStdString();
        source.setDeinterlaceMode(deinterlace);
        control->setDataSource(&source);
        EXPECT_TRUE(processEventsUntil([&] { return scene->item()->picture().frame() != nullptr; }));
    }
    ~ShownClip()
    {
        scene.reset();
        control->release();
    }

    ZTVideoPlayerControl *control;
    ZTDemuxerPlayerSource source;
    std::unique_ptr<VideoScene> scene;
};

// The block centres of a grid as the window shows them and as ffmpeg does.
void expectBlocksLikeFfmpeg(const QImage &window, const QRectF &picture, const QImage &reference)
{
    for (QPointF centre : BlockCentres) {
        const QRgb shown = window.pixel(pointIn(picture, centre.x(), centre.y()));
        const QRgb expected = reference.pixel(pointIn(reference.rect(), centre.x(), centre.y()));
        EXPECT_TRUE(coloursNear(shown, expected, OracleTolerance))
            << "block at " << centre.x() << "," << centre.y() << ": " << colourText(shown).toStdString() << " expected "
            << colourText(expected).toStdString();
    }
}

// A 160x90 picture of one colour; *colour is that colour as ffmpeg shows it.
ZTVideoFrame *flatPicture(QRgb *colour)
{
    ZTVideoFrame *frame = makeFlatFrame(160, 90, Yuv{180, 100, 160});
    *colour = ffmpegPictureOf(frame->avFrame(), "zscale=matrixin=470bg:rangein=limited,format=gbrp").pixel(80, 45);
    return frame;
}

} // namespace

// Bars of known RGB colours, encoded with a known matrix and range: the
// window must show the colours that went in.
TEST(ZTVideoQuickItem, ShowsColourBarsAsTheyWereEncoded)
{
    const char *clips[] = {
        "colour_bt601_sd.mkv",  "colour_bt709_hd.mkv",    "colour_hd_untagged.mkv",  "colour_nv12_sd.nut",
        "colour_jpeg_full.mkv", "colour_10bit_bt709.mkv", "colour_422_bt709.mkv",    "colour_444_bt601.mkv",
        "colour_gbrp.mkv",      "colour_bgr0.mkv",        "colour_bt2020_10bit.mkv",
    };
    const QSize itemSize(480, 270);
    for (const char *clip : clips) {
        SCOPED_TRACE(clip);
        ShownClip shown(fixturePath(clip), itemSize);
        const ZTVideoPicture &picture = shown.scene->item()->picture();
        const QImage image = shown.scene->grab();
        const QRectF area = expectedPictureRect(itemSize, picture.displayWidth(), picture.displayHeight());
        for (int bar = 0; bar < 6; ++bar) {
            const QRgb colour = image.pixel(pointIn(area, (bar + 0.5) / 6.0, 0.5));
            EXPECT_TRUE(coloursNear(colour, EncodedBars[bar], OracleTolerance))
                << "bar " << bar << ": " << colourText(colour).toStdString() << " expected "
                << colourText(EncodedBars[bar]).toStdString();
        }
    }
}

// PQ pictures are tone-mapped, not shown as plain BT.709: greys stay grey,
// colours keep their hue, nothing turns magenta.
TEST(ZTVideoQuickItem, HdrPicturesShowPlausibly)
{
    const QSize itemSize(480, 270);
    ShownClip shown(fixturePath("colour_pq_hdr.mkv"), itemSize);
    const QImage image = shown.scene->grab();
    const QRectF area = expectedPictureRect(itemSize, 240, 48);
    QRgb bars[6];
    for (int bar = 0; bar < 6; ++bar)
        bars[bar] = image.pixel(pointIn(area, (bar + 0.5) / 6.0, 0.5));
    for (int grey : {0, 1, 5}) {
        SCOPED_TRACE(grey);
        EXPECT_LE(std::abs(qRed(bars[grey]) - qGreen(bars[grey])), 6) << colourText(bars[grey]).toStdString();
        EXPECT_LE(std::abs(qBlue(bars[grey]) - qGreen(bars[grey])), 6) << colourText(bars[grey]).toStdString();
    }
    EXPECT_GT(qGray(bars[0]), 150) << "white is bright: " << colourText(bars[0]).toStdString();
    EXPECT_LT(qGray(bars[1]), 20) << "black is dark: " << colourText(bars[1]).toStdString();
    EXPECT_GT(qGray(bars[0]), qGray(bars[5]) + 40) << "white above grey";
    EXPECT_GT(qGray(bars[5]), qGray(bars[1]) + 40) << "grey above black";
    // Red, green, blue: the channel of the bar leads the others by far.
    for (int bar = 2; bar < 5; ++bar) {
        SCOPED_TRACE(bar);
        const int channels[3] = {qRed(bars[bar]), qGreen(bars[bar]), qBlue(bars[bar])};
        const int own = channels[bar - 2];
        for (int other = 0; other < 3; ++other) {
            if (other != bar - 2) {
                EXPECT_GT(own, channels[other] + 100) << colourText(bars[bar]).toStdString();
            }
        }
    }
}

// Magnified, every screen pixel is what ffmpeg's bilinear scaling gives at
// that size: samples are blended, not shown as blocks.
TEST(ZTVideoQuickItem, MagnifiedPicturesAreScaledBilinearly)
{
    auto luma = [](int x, int y) { return 20 + 37 * x + 41 * y; };
    auto grey = [](int, int) { return Yuv{0, 128, 128}; };
    const int width = 6, height = 4, scale = 50;
    const QSize itemSize(width * scale, height * scale);
    ZTVideoFrame *frame = makePlanarFrame(width, height, luma, grey);
    const QImage expected = ffmpegPictureOf(
        frame->avFrame(), QStringLiteral("zscale=w=%1:h=%2:filter=bilinear:matrixin=470bg:rangein=limited,format=gbrp")
                              .arg(itemSize.width())
                              .arg(itemSize.height()));
    ASSERT_EQ(expected.size(), itemSize);
    VideoScene scene(itemSize, nullptr);
    scene.item()->drawFrame(frame, scene.item()->outputIndex());
    const QImage image = scene.grab();
    // The outer half sample is left out: there ffmpeg mirrors the edge and
    // OpenGL repeats it.
    QString first;
    const QRect inner(scale / 2, scale / 2, itemSize.width() - scale, itemSize.height() - scale);
    EXPECT_EQ(differingPixels(image, expected, inner, &first), 0) << first.toStdString();
    scene.item()->drawFrame(nullptr, scene.item()->outputIndex());
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

// Each luma sample gets the chroma of where the file says the chroma samples
// lie (no half-pixel colour shift), as ffmpeg's conversion with that siting.
TEST(ZTVideoQuickItem, ChromaIsTakenFromWhereTheFileSitsIt)
{
    auto luma = [](int x, int y) { return 40 + 25 * x + 30 * y; };
    auto chroma = [](int cx, int cy) { return Yuv{0, 60 + 60 * cx + 30 * cy, 210 - 50 * cx - 40 * cy}; };
    struct Case {
        const char *name;
        AVChromaLocation siting;
        const char *zimgSiting;
    } cases[] = {
        {"left (MPEG-2, H.264)", AVCHROMA_LOC_LEFT, "left"},
        {"unspecified: left", AVCHROMA_LOC_UNSPECIFIED, "left"},
        {"centre (MPEG-1, JPEG)", AVCHROMA_LOC_CENTER, "center"},
        {"top left (BT.2020)", AVCHROMA_LOC_TOPLEFT, "topleft"},
    };
    const int width = 6, height = 4, scale = 50;
    const QSize itemSize(width * scale, height * scale);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZTVideoFrame *frame = makePlanarFrame(width, height, luma, chroma);
        frame->avFrame()->chroma_location = c.siting;
        const QImage expected = ffmpegPictureOf(
            frame->avFrame(), QStringLiteral("zscale=filter=bilinear:matrixin=470bg:rangein=limited:chromalin=%1,"
                                             "format=gbrp")
                                  .arg(c.zimgSiting));
        ASSERT_EQ(expected.size(), QSize(width, height));
        VideoScene scene(itemSize, nullptr);
        scene.item()->drawFrame(frame, scene.item()->outputIndex());
        const QImage image = scene.grab();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb actual = image.pixel(x * scale + scale / 2, y * scale + scale / 2);
                EXPECT_TRUE(coloursNear(actual, expected.pixel(x, y), OracleTolerance))
                    << "sample " << x << "," << y << ": " << colourText(actual).toStdString() << " expected "
                    << colourText(expected.pixel(x, y)).toStdString();
            }
        }
        scene.item()->drawFrame(nullptr, scene.item()->outputIndex());
    }
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

TEST(ZTVideoQuickItem, KeepsTheDisplayAspectWithTheRestLeftUncovered)
{
    struct Case {
        const char *clip;
        QSize item;
        int displayWidth, height;
    } cases[] = {
        {"render_grid_169.mkv", {400, 300}, 160, 90},   // wide picture, tall item: bars above and below
        {"render_grid_43.mkv", {480, 270}, 160, 120},   // narrow picture, wide item: bars left and right
        {"render_grid_sar43.mkv", {400, 300}, 160, 90}, // 120x90 with wide pixels is shown 16:9
        {"render_grid_43.mkv", {400, 300}, 160, 120},   // same aspect: no bars
        {"rotate_grid_90.mp4", {400, 300}, 90, 160},    // stored 160x90, shown turned
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        SCOPED_TRACE(c.item.width());
        ShownClip shown(fixturePath(c.clip), c.item);
        const QImage image = shown.scene->grab();
        const QRectF picture = expectedPictureRect(c.item, c.displayWidth, c.height);
        const QRect itemRect(QPoint(0, 0), c.item);
        // Two pixels inside and outside each edge, through the first block.
        const int y = static_cast<int>(picture.y() + picture.height() / 4);
        const int x = static_cast<int>(picture.x() + picture.width() / 4);
        const struct {
            QPoint inside, outside;
        } edges[] = {
            {{static_cast<int>(picture.left()) + 2, y}, {static_cast<int>(picture.left()) - 3, y}},
            {{static_cast<int>(picture.right()) - 3, y}, {static_cast<int>(picture.right()) + 2, y}},
            {{x, static_cast<int>(picture.top()) + 2}, {x, static_cast<int>(picture.top()) - 3}},
            {{x, static_cast<int>(picture.bottom()) - 3}, {x, static_cast<int>(picture.bottom()) + 2}},
        };
        for (const auto &edge : edges) {
            EXPECT_FALSE(coloursNear(image.pixel(edge.inside), Backdrop, 30))
                << "picture at " << edge.inside.x() << "," << edge.inside.y();
            if (itemRect.contains(edge.outside)) {
                EXPECT_TRUE(coloursNear(image.pixel(edge.outside), Backdrop, 2))
                    << "uncovered at " << edge.outside.x() << "," << edge.outside.y() << ": "
                    << colourText(image.pixel(edge.outside)).toStdString();
            }
        }
    }
}

// Clips tagged with a display matrix show upright, as ffmpeg shows them.
TEST(ZTVideoQuickItem, ShowsRotatedAndMirroredClipsUpright)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        int clockwise;
        bool mirror;
    } cases[] = {{0, false}, {90, false}, {180, false}, {270, false}, {0, true}, {90, true}, {270, true}};
    const QImage stored = ffmpegPicture(fixturePath("rotate_grid.mp4"));
    ASSERT_EQ(stored.size(), QSize(160, 90));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clockwise);
        SCOPED_TRACE(c.mirror);
        int32_t matrix[9];
        makeDisplayMatrix(matrix, c.clockwise, c.mirror);
        const QString clip = folder.filePath(QStringLiteral("turned_%1_%2.mp4").arg(c.clockwise).arg(c.mirror));
        ASSERT_TRUE(writeWithDisplayMatrix(fixturePath("rotate_grid.mp4"), clip, matrix));
        // The stored picture turned with Qt's own transform: ffmpeg 5.1 does
        // not apply mirrors.
        QImage upright = stored.transformed(QTransform().rotate(c.clockwise));
        if (c.mirror)
            upright = upright.mirrored(true, false);
        if (!c.mirror) {
            // For plain rotations, ffmpeg's own view agrees.
            const QImage byFfmpeg = ffmpegPicture(clip);
            ASSERT_EQ(byFfmpeg.size(), upright.size());
            expectBlocksLikeFfmpeg(byFfmpeg, byFfmpeg.rect(), upright);
        }
        const QSize itemSize(400, 300);
        ShownClip shown(clip, itemSize);
        const QRectF picture = expectedPictureRect(itemSize, upright.width(), upright.height());
        expectBlocksLikeFfmpeg(shown.scene->grab(), picture, upright);
    }
}

// The same tags as ffmpeg writes them with "-metadata:s:v:0 rotate=N".
TEST(ZTVideoQuickItem, ShowsClipsTaggedByFfmpegAsFfmpegDoes)
{
    for (const char *clip : {"rotate_grid_90.mp4", "rotate_grid_180.mp4", "rotate_grid_270.mp4"}) {
        SCOPED_TRACE(clip);
        const QImage reference = ffmpegPicture(fixturePath(clip));
        const QSize itemSize(300, 300);
        ShownClip shown(fixturePath(clip), itemSize);
        expectBlocksLikeFfmpeg(shown.scene->grab(),
                               expectedPictureRect(itemSize, reference.width(), reference.height()), reference);
    }
}

// Fields of two moments woven into one picture comb on every motion; shown
// deinterlaced, the rows fit together as in the progressive clip.
TEST(ZTVideoQuickItem, InterlacedClipsShowWithoutCombing)
{
    const QSize itemSize(320, 240);
    const QRect whole(QPoint(0, 0), itemSize);
    // A few pictures in, where the picture moves.
    const auto energyAfterSteps = [&](const char *clip, int mode) {
        ShownClip shown(fixturePath(clip), itemSize, mode);
        for (int step = 0; step < 4; ++step) {
            const uint64_t serial = shown.scene->item()->picture().serial();
            shown.control->step();
            EXPECT_TRUE(processEventsUntil([&] { return shown.scene->item()->picture().serial() != serial; }));
        }
        return combingEnergy(shown.scene->grab(), whole);
    };
    const double progressive = energyAfterSteps("progressive_25.mp4", ZTDeinterlacer::Auto);
    const double woven = energyAfterSteps("interlaced_tff.mp4", ZTDeinterlacer::Off);
    for (int mode : {ZTDeinterlacer::Auto, ZTDeinterlacer::On}) {
        SCOPED_TRACE(mode);
        const double deinterlaced = energyAfterSteps("interlaced_tff.mp4", mode);
        EXPECT_LT(deinterlaced, progressive * 1.2) << "progressive " << progressive << ", woven " << woven;
    }
    // The measure sees combing at all.
    EXPECT_GT(woven, progressive * 2.0);
}

// The end of the video hands the item a null picture.

// Unloading the media hands the item a null picture (a step past the last
// picture keeps that one on show). Under the suite's software OpenGL a
// picture shown below its size is scaled on the CPU, and the renderer keeps
// it to scale it again on a resize; cleared, it lets it go too.
TEST(ZTVideoQuickItem, NullPictureClearsTheItemAndReleasesThePreviousOne)
{
    struct Case {
        int width, height;
        bool scaled;
        int referencesLet;
    } cases[] = {
        {64, 36, false, 2},  // the item's and the player's last picture
        {640, 360, true, 3}, // and the renderer's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        GeneratedSource source(1, c.width, c.height);
        auto *control = new ZTVideoPlayerControl;
        {
            VideoScene scene(QSize(320, 180), control);
            control->setDataSource(&source);
            ASSERT_TRUE(processEventsUntil([&] { return scene.item()->picture().frame() != nullptr; }));
            const QImage before = scene.grab();
            EXPECT_EQ(scene.item()->showsScaledPicture(), c.scaled);
            ASSERT_FALSE(coloursNear(before.pixel(160, 90), Backdrop, 30));
            ZTVideoFrame *shown = scene.item()->picture().frame();
            shown->retain();
            const int references = shown->retainCount();

            control->setDataSource(nullptr);
            ASSERT_TRUE(processEventsUntil([&] { return scene.item()->picture().frame() == nullptr; }));
            const QImage after = scene.grab();
            for (QPoint at : {QPoint(5, 5), QPoint(160, 90), QPoint(314, 174)})
                EXPECT_TRUE(coloursNear(after.pixel(at), Backdrop, 2)) << colourText(after.pixel(at)).toStdString();
            EXPECT_EQ(shown->retainCount(), references - c.referencesLet);
            shown->release();
        }
        control->release();
    }
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

TEST(ZTVideoQuickItem, PictureForAnotherOutputLeavesTheItemUnchanged)
{
    auto *control = new ZTVideoPlayerControl;
    {
        VideoScene scene(QSize(320, 180), control);
        ZTVideoQuickItem *item = scene.item();
        ASSERT_EQ(item->outputIndex(), 0);
        ZTVideoFrame *mine = makeFlatFrame(64, 36, Yuv{200, 128, 128});
        item->drawFrame(mine, item->outputIndex());
        const QImage before = scene.grab();

        ZTVideoFrame *theirs = makeFlatFrame(64, 36, Yuv{30, 90, 200});
        item->drawFrame(theirs, item->outputIndex() + 1);
        EXPECT_EQ(item->picture().frame(), mine);
        EXPECT_EQ(theirs->retainCount(), 1) << "the other output's reference is left alone";
        EXPECT_EQ(scene.grab(), before);
        theirs->release();
    }
    control->release();
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

// Each new picture is uploaded once, into textures made again only when the
// planes change size or layout; a repaint or resize uploads nothing.
TEST(ZTVideoQuickItem, UploadsEachNewPictureOnceIntoTexturesMadeOnlyWhenThePlanesChange)
{
    VideoScene scene(QSize(320, 180), nullptr);
    ZTVideoQuickItem *item = scene.item();
    struct Step {
        int width, height, sarNum, sarDen;
        bool null;
        int allocations, uploads;
    } steps[] = {
        {64, 36, 1, 1, false, 1, 1}, {64, 36, 1, 1, false, 1, 2}, // same size: same textures
        {64, 36, 4, 3, false, 1, 3},                              // another aspect: same planes
        {80, 36, 4, 3, false, 2, 4},                              // size
        {0, 0, 0, 0, true, 2, 4},                                 // cleared: nothing to upload
        {80, 36, 4, 3, false, 2, 5},
    };
    int luma = 40;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.uploads);
        luma += 25;
        ZTVideoFrame *frame =
            step.null ? nullptr : makeFlatFrame(step.width, step.height, Yuv{luma, 128, 128}, step.sarNum, step.sarDen);
        const QImage expected =
            step.null ? QImage()
                      : ffmpegPictureOf(frame->avFrame(), "zscale=matrixin=470bg:rangein=limited,format=gbrp");
        item->drawFrame(frame, item->outputIndex());
        const QImage image = scene.grab();
        EXPECT_EQ(item->textureAllocations(), step.allocations);
        EXPECT_EQ(item->uploads(), step.uploads);
        const QRgb centre = image.pixel(160, 90);
        if (step.null)
            EXPECT_TRUE(coloursNear(centre, Backdrop, 2));
        else
            EXPECT_TRUE(coloursNear(centre, expected.pixel(0, 0), OracleTolerance)) << colourText(centre).toStdString();
        // Drawn again, and at another size, without a new picture.
        scene.grab();
        EXPECT_EQ(item->uploads(), step.uploads);
    }
    for (QSize size : {QSize(400, 300), QSize(300, 300)}) {
        scene.view().resize(size);
        ASSERT_TRUE(processEventsUntil([&] { return scene.grab().size() == size; }));
        EXPECT_EQ(item->uploads(), 5);
    }
    item->drawFrame(nullptr, item->outputIndex());
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

TEST(ZTVideoQuickItem, ResizingFitsThePictureAgain)
{
    VideoScene scene(QSize(400, 300), nullptr);
    ZTVideoQuickItem *item = scene.item();
    QRgb colour = 0;
    ZTVideoFrame *frame = flatPicture(&colour);
    item->drawFrame(frame, item->outputIndex());
    for (QSize size : {QSize(400, 300), QSize(600, 200), QSize(300, 300)}) {
        SCOPED_TRACE(size.width());
        scene.view().resize(size);
        // The window takes its size before the item follows it.
        ASSERT_TRUE(processEventsUntil([&] { return scene.grab().size() == size && item->size() == QSizeF(size); }));
        const QImage image = scene.grab();
        const QRectF picture = expectedPictureRect(size, 160, 90);
        EXPECT_TRUE(coloursNear(image.pixel(picture.center().toPoint()), colour, OracleTolerance));
        const QPoint outside = picture.width() < size.width() - 4 ? QPoint(int(picture.left()) - 3, size.height() / 2)
                                                                  : QPoint(size.width() / 2, int(picture.top()) - 3);
        EXPECT_TRUE(coloursNear(image.pixel(outside), Backdrop, 2)) << colourText(image.pixel(outside)).toStdString();
    }
    item->drawFrame(nullptr, item->outputIndex());
}

// The picture is drawn in the window's own pass at the item's place: it
// follows the item when the item, or only an ancestor of it, moves, and the
// controls above it still cover it.
TEST(ZTVideoQuickItem, PictureFollowsTheItemAndStaysUnderItemsAboveIt)
{
    const QSize size(400, 300);
    VideoScene scene(size, nullptr);
    ZTVideoQuickItem *item = scene.item();
    QQuickItem *root = scene.view().rootObject();
    // The item in a holder of its own, so that the holder can move it.
    auto *holder = new QQuickItem(root);
    holder->setSize(QSizeF(200, 150));
    QQmlProperty::write(item, QStringLiteral("anchors.fill"), QVariant::fromValue<QQuickItem *>(nullptr));
    item->setParentItem(holder);
    QQmlComponent rectangle(scene.view().engine());
    rectangle.setData("import QtQuick\nRectangle { color: \"#00c800\" }", QUrl());
    auto *cover = qobject_cast<QQuickItem *>(rectangle.create());
    ASSERT_TRUE(cover) << rectangle.errorString().toStdString();
    cover->setParentItem(root);
    QRgb colour = 0;
    ZTVideoFrame *frame = flatPicture(&colour);
    item->drawFrame(frame, item->outputIndex());
    const QRectF inItem = expectedPictureRect(QSize(200, 150), 160, 90);
    struct Case {
        const char *name;
        QPointF holderAt, itemAt;
    } cases[] = {
        {"in place", {0, 0}, {0, 0}},
        {"the holder moved", {150, 100}, {0, 0}},
        {"the item moved in its holder", {150, 100}, {-120, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        holder->setPosition(c.holderAt);
        item->setPosition(c.itemAt);
        item->setSize(QSizeF(200, 150));
        const QRectF picture = inItem.translated(c.holderAt + c.itemAt);
        ASSERT_TRUE(processEventsUntil(
            [&] { return coloursNear(scene.grab().pixel(picture.center().toPoint()), colour, OracleTolerance); }));
        const QImage image = scene.grab();
        EXPECT_TRUE(coloursNear(image.pixel(picture.topLeft().toPoint() + QPoint(2, 2)), colour, OracleTolerance));
        EXPECT_TRUE(coloursNear(image.pixel(picture.bottomRight().toPoint() - QPoint(2, 2)), colour, OracleTolerance));
        // The picture is wider than the item's shape: the bands above and
        // below it stay uncovered.
        const QPoint above(int(picture.center().x()), int(picture.top()) - 3);
        EXPECT_TRUE(coloursNear(image.pixel(above), Backdrop, 2)) << colourText(image.pixel(above)).toStdString();
    }
    // A rectangle above the item hides the part of the picture it covers.
    const QRectF picture = inItem.translated(QPointF(150, 100) + QPointF(-120, 20));
    cover->setPosition(picture.topLeft());
    cover->setSize(QSizeF(picture.width() / 2, picture.height()));
    ASSERT_TRUE(processEventsUntil([&] {
        return coloursNear(scene.grab().pixel((picture.topLeft() + QPointF(4, 4)).toPoint()), qRgb(0, 200, 0), 2);
    }));
    EXPECT_TRUE(
        coloursNear(scene.grab().pixel((picture.bottomRight() - QPointF(4, 4)).toPoint()), colour, OracleTolerance));
    item->drawFrame(nullptr, item->outputIndex());
    delete cover;
}

// With nothing else in the window the picture is the pass's first draw,
// so nothing of Qt's sets the viewport before it: what the screen shows
// after resizes must still be the whole picture at the window's size.
TEST(ZTVideoQuickItem, APictureAloneInAWindowFillsItAfterResizes)
{
    QQuickWindow window;
    window.setColor(QColor(Backdrop));
    window.resize(100, 100);
    // The content item owns it and ends it with the window.
    auto *item = new ZTVideoQuickItem(window.contentItem());
    QRgb colour = 0;
    ZTVideoFrame *frame = flatPicture(&colour);
    item->drawFrame(frame, item->outputIndex());
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return window.isExposed(); }));
    for (QSize size : {QSize(320, 180), QSize(480, 270)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        item->setSize(size);
        // What the X server shows, not a render of the scene made for the
        // test.
        const auto shown = [&] { return window.screen()->grabWindow(window.winId()).toImage(); };
        const QPoint points[] = {{3, 3},
                                 {size.width() - 4, 3},
                                 {size.width() / 2, size.height() / 2},
                                 {3, size.height() - 4},
                                 {size.width() - 4, size.height() - 4}};
        QString seen;
        const auto filled = [&] {
            const QImage image = shown();
            if (image.size() != size)
                return false;
            seen.clear();
            bool all = true;
            for (QPoint at : points) {
                all = all && coloursNear(image.pixel(at), colour, OracleTolerance);
                seen += QStringLiteral("%1,%2: %3; ").arg(at.x()).arg(at.y()).arg(colourText(image.pixel(at)));
            }
            return all;
        };
        EXPECT_TRUE(processEventsUntil(filled)) << seen.toStdString();
    }
    item->drawFrame(nullptr, item->outputIndex());
}

// Pictures whose every sample differs: any lost row, column or chroma
// sample, and any flip, shows. Odd sizes and bottom-up rows are compared
// at each sample's centre with ffmpeg's view of the same samples.
TEST(ZTVideoQuickItem, HandMadePicturesShowEverySampleInPlace)
{
    auto luma = [](int x, int y) { return 60 + 25 * x + 40 * y; };
    auto chroma = [](int, int) { return Yuv{0, 128, 128}; };
    struct Case {
        const char *name;
        int width, height;
        bool bottomUp;
    } cases[] = {
        {"odd width and height", 5, 3, false}, // chroma planes of 3x2 samples
        {"bottom-up rows", 4, 2, true},
        {"bottom-up, odd", 5, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QSize itemSize(c.width * 100, c.height * 100);
        VideoScene scene(itemSize, nullptr);
        ZTVideoQuickItem *item = scene.item();
        ZTVideoFrame *topDown = makePlanarFrame(c.width, c.height, luma, chroma);
        const QImage expected = ffmpegPictureOf(topDown->avFrame(), "scale=in_range=tv:out_range=pc,format=rgb24");
        ASSERT_EQ(expected.size(), QSize(c.width, c.height));
        item->drawFrame(c.bottomUp ? makeBottomUpFrame(c.width, c.height, luma, chroma) : topDown, item->outputIndex());
        if (c.bottomUp)
            topDown->release();
        const QImage image = scene.grab();
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const QRgb actual = image.pixel(x * 100 + 50, y * 100 + 50);
                EXPECT_TRUE(coloursNear(actual, expected.pixel(x, y), OracleTolerance))
                    << "sample " << x << "," << y << ": " << colourText(actual).toStdString() << " expected "
                    << colourText(expected.pixel(x, y)).toStdString();
            }
        }
        item->drawFrame(nullptr, item->outputIndex());
    }
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

// Deep and 4:2:2 pictures that reach the item after their file was closed
// (a file switch while they were queued) are drawn from their own buffers,
// never from the closed file.
TEST(ZTVideoQuickItem, PicturesOutliveTheirFile)
{
    for (const char *clip : {"render_grid_10bit.mkv", "render_grid_422.mkv"}) {
        SCOPED_TRACE(clip);
        ZTVideoFrame *frame = nullptr;
        {
            auto source = ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(fixturePathUtf8(clip).c_str()));
            ASSERT_EQ(source->open(0), 0);
            for (int attempt = 0; attempt < 1000 && !frame && !source->isEndOfStream(ZTMediaKind::Video); ++attempt)
                frame = source->nextVideoFrame();
            ASSERT_NE(frame, nullptr);
        }
        const QImage reference = ffmpegPicture(fixturePath(clip));
        const QSize itemSize(320, 180);
        VideoScene scene(itemSize, nullptr);
        scene.item()->drawFrame(frame, scene.item()->outputIndex());
        expectBlocksLikeFfmpeg(scene.grab(), expectedPictureRect(itemSize, reference.width(), reference.height()),
                               reference);
        scene.item()->drawFrame(nullptr, scene.item()->outputIndex());
    }
}

// Pictures already queued for the item when it goes, and pictures the player
// presents afterwards, must all be released.
TEST(ZTVideoQuickItem, PicturesOnTheirWayWhenTheItemGoesAreReleased)
{
    GeneratedSource source(20, 32, 18);
    auto *control = new ZTVideoPlayerControl;
    auto scene = std::make_unique<VideoScene>(QSize(160, 90), control);
    // Registered after the item: when it has a picture, so has the item's queue.
    auto witness = std::make_unique<ZTCountingVideoOutput>(control);
    // No events are processed meanwhile, so all four pictures wait in the
    // item's queue.
    control->setDataSource(&source);
    ASSERT_TRUE(waitWithoutEvents([&] { return witness->pictureCount() == 1; }));
    for (int shown = 2; shown <= 4; ++shown) {
        control->step();
        ASSERT_TRUE(waitWithoutEvents([&] { return witness->pictureCount() == shown; }));
    }
    EXPECT_EQ(scene->item()->picture().frame(), nullptr);
    scene.reset();

    for (int shown = 5; shown <= 6; ++shown) {
        control->step();
        ASSERT_TRUE(waitWithoutEvents([&] { return witness->pictureCount() == shown; }));
    }
    control->release();
    witness.reset();
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

TEST(ZTVideoQuickItem, SettingTheSamePlayerAgainRegistersOnce)
{
    GeneratedSource source(5, 32, 18);
    auto *control = new ZTVideoPlayerControl;
    {
        VideoScene scene(QSize(160, 90), control);
        ZTVideoQuickItem *item = scene.item();
        EXPECT_EQ(item->playerControl(), control);
        item->setPlayerContol(control);
        item->setProperty("playerControl", QVariant::fromValue(control));
        EXPECT_EQ(item->outputIndex(), 0);

        std::atomic<int> emissionsForItem{0};
        QObject::connect(
            control, &ZTVideoPlayerControl::gotFrame, control,
            [&](const ZTVideoFrame *, int index) {
                if (index == 0)
                    ++emissionsForItem;
            },
            Qt::DirectConnection);
        ZTCountingVideoOutput witness(control);
        control->setDataSource(&source);
        ASSERT_TRUE(processEventsUntil([&] { return witness.pictureCount() == 1; }));
        control->step();
        ASSERT_TRUE(processEventsUntil([&] { return witness.pictureCount() == 2; }));
        EXPECT_EQ(emissionsForItem.load(), 2) << "one picture per presentation";
        ASSERT_TRUE(processEventsUntil([&] { return item->picture().frame() != nullptr; }));
        control->setDataSource(nullptr);
        control->release();
    }
    EXPECT_EQ(liveRenderFrames.load(), 0);
}
