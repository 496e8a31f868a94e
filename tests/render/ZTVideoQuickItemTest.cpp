#include "RenderTestSupport.h"

#include "TestFixtures.h"
#include "ZTCountingVideoOutput.h"
#include "ZTDemuxerPlayerSource.h"
#include "ZTVideoPlayerControl.h"
#include "ZTVideoQuickItem.h"

#include <QPointF>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

const QRgb Backdrop = qRgb(0xff, 0x00, 0xff);
// Rounding of the shader's arithmetic and of the 10-bit to 8-bit step.
const int ColourTolerance = 3;
// The grid clips: four flat blocks, sampled at their centres.
const QPointF BlockCentres[] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

QPoint itemPoint(const QRectF &picture, QPointF fraction)
{
    return QPoint(static_cast<int>(picture.x() + fraction.x() * picture.width()),
                  static_cast<int>(picture.y() + fraction.y() * picture.height()));
}

// A real player showing a clip's first picture in the test scene.
class ShownClip {
public:
    ShownClip(const QString &clip, QSize itemSize)
        : control(new ZTVideoPlayerControl), source(fixturePathUtf8(clip), false),
          scene(std::make_unique<VideoScene>(itemSize, control))
    {
        EXPECT_TRUE(source.isOpen()) << clip.toStdString();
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

void expectBlocksMatch(const QImage &image, const QRectF &picture, const ReferencePicture &reference)
{
    for (QPointF centre : BlockCentres) {
        const QPoint at = itemPoint(picture, centre);
        const QRgb expected = reference.colourAt(centre.x(), centre.y());
        EXPECT_TRUE(coloursNear(image.pixel(at), expected, ColourTolerance))
            << "block at " << centre.x() << "," << centre.y() << ": " << colourText(image.pixel(at)).toStdString()
            << " expected " << colourText(expected).toStdString();
    }
}

} // namespace

TEST(ZTVideoQuickItem, ShowsEveryPixelLayoutWithTheShaderColoursTheRightWayUp)
{
    const char *clips[] = {"render_grid_169.mkv", "render_grid_422.mkv", "render_grid_444.mkv",
                           "render_grid_10bit.mkv", "render_grid_odd.mkv"};
    for (const char *clip : clips) {
        SCOPED_TRACE(clip);
        const ReferencePicture reference = decodeReference(fixturePath(clip));
        ASSERT_GT(reference.width, 0);
        const QSize itemSize(400, 300);
        ShownClip shown(clip, itemSize);
        const QImage image = shown.scene->grab();
        expectBlocksMatch(image, expectedPictureRect(itemSize, reference.width, reference.height), reference);
    }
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        SCOPED_TRACE(c.item.width());
        ShownClip shown(c.clip, c.item);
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

// Unloading the media hands the item a null picture (a step past the last
// picture keeps that one on show).
TEST(ZTVideoQuickItem, NullPictureClearsTheItemAndReleasesThePreviousOne)
{
    GeneratedSource source(1, 64, 36);
    auto *control = new ZTVideoPlayerControl;
    {
        VideoScene scene(QSize(320, 180), control);
        control->setDataSource(&source);
        ASSERT_TRUE(processEventsUntil([&] { return scene.item()->picture().frame() != nullptr; }));
        const QImage before = scene.grab();
        ASSERT_FALSE(coloursNear(before.pixel(160, 90), Backdrop, 30));
        ZTVideoFrame *shown = scene.item()->picture().frame();
        shown->retain();
        const int references = shown->retainCount();

        control->setDataSource(nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return scene.item()->picture().frame() == nullptr; }));
        const QImage after = scene.grab();
        for (QPoint at : {QPoint(5, 5), QPoint(160, 90), QPoint(314, 174)})
            EXPECT_TRUE(coloursNear(after.pixel(at), Backdrop, 2)) << colourText(after.pixel(at)).toStdString();
        // The item's reference and the player's last picture are both gone.
        EXPECT_EQ(shown->retainCount(), references - 2);
        shown->release();
    }
    control->release();
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

TEST(ZTVideoQuickItem, PictureForAnotherOutputLeavesTheItemUnchanged)
{
    auto *control = new ZTVideoPlayerControl;
    {
        VideoScene scene(QSize(320, 180), control);
        ZTVideoQuickItem *item = scene.item();
        ASSERT_EQ(item->outputIndex(), 0);
        ZTVideoFrame *mine = makePlanarFrame(64, 36, [](int, int) { return 200; }, [](int, int) { return Yuv{0, 128, 128}; });
        item->drawFrame(mine, item->outputIndex());
        const QImage before = scene.grab();

        ZTVideoFrame *theirs = makePlanarFrame(64, 36, [](int, int) { return 30; }, [](int, int) { return Yuv{0, 90, 200}; });
        item->drawFrame(theirs, item->outputIndex() + 1);
        EXPECT_EQ(item->picture().frame(), mine);
        EXPECT_EQ(theirs->retainCount(), 1) << "the other output's reference is left alone";
        EXPECT_EQ(scene.grab(), before);
        theirs->release();
    }
    control->release();
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

TEST(ZTVideoQuickItem, TexturesAreMadeAgainOnlyWhenSizeOrAspectChanges)
{
    VideoScene scene(QSize(320, 180), nullptr);
    ZTVideoQuickItem *item = scene.item();
    struct Step {
        int width, height, sarNum, sarDen;
        bool null;
        int allocations;
    } steps[] = {
        {64, 36, 1, 1, false, 1},
        {64, 36, 1, 1, false, 1}, // same size and aspect
        {64, 36, 0, 1, false, 1}, // an unknown aspect is square too
        {64, 36, 4, 3, false, 2}, // aspect
        {80, 36, 4, 3, false, 3}, // size
        {80, 36, 4, 3, false, 3},
        {0, 0, 0, 0, true, 3}, // cleared: nothing to size
        {80, 36, 4, 3, false, 3},
    };
    int luma = 40;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.width);
        SCOPED_TRACE(step.allocations);
        luma += 20;
        ZTVideoFrame *frame = step.null ? nullptr
                                        : makePlanarFrame(
                                              step.width, step.height, [&](int, int) { return luma; },
                                              [](int, int) { return Yuv{0, 128, 128}; }, 0, step.sarNum, step.sarDen);
        item->drawFrame(frame, item->outputIndex());
        const QImage image = scene.grab();
        EXPECT_EQ(item->textureAllocations(), step.allocations);
        // Each picture's content is uploaded, whether or not the textures
        // were made again.
        const QRgb centre = image.pixel(160, 90);
        if (step.null)
            EXPECT_TRUE(coloursNear(centre, Backdrop, 2));
        else
            EXPECT_TRUE(coloursNear(centre, shaderColour(luma, 128, 128), ColourTolerance)) << colourText(centre).toStdString();
    }
    item->drawFrame(nullptr, item->outputIndex());
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

TEST(ZTVideoQuickItem, ResizingFitsThePictureAgainWithoutNewTextures)
{
    VideoScene scene(QSize(400, 300), nullptr);
    ZTVideoQuickItem *item = scene.item();
    item->drawFrame(makePlanarFrame(160, 90, [](int, int) { return 180; }, [](int, int) { return Yuv{0, 100, 160}; }),
                    item->outputIndex());
    const QRgb colour = shaderColour(180, 100, 160);
    for (QSize size : {QSize(400, 300), QSize(600, 200), QSize(300, 300)}) {
        SCOPED_TRACE(size.width());
        scene.view().resize(size);
        ASSERT_TRUE(processEventsUntil([&] { return scene.grab().size() == size; }));
        const QImage image = scene.grab();
        const QRectF picture = expectedPictureRect(size, 160, 90);
        EXPECT_TRUE(coloursNear(image.pixel(picture.center().toPoint()), colour, ColourTolerance));
        const QPoint outside = picture.width() < size.width() - 4 ? QPoint(int(picture.left()) - 3, size.height() / 2)
                                                                  : QPoint(size.width() / 2, int(picture.top()) - 3);
        EXPECT_TRUE(coloursNear(image.pixel(outside), Backdrop, 2)) << colourText(image.pixel(outside)).toStdString();
        EXPECT_EQ(item->textureAllocations(), 1);
    }
    item->drawFrame(nullptr, item->outputIndex());
}

// Pictures whose every sample differs: any lost row, column or chroma
// sample, and any flip, shows.
TEST(ZTVideoQuickItem, HandMadePicturesShowEverySampleInPlace)
{
    auto luma = [](int x, int y) { return 60 + 25 * x + 40 * y; };
    auto chroma = [](int cx, int cy) { return Yuv{0, 80 + 50 * cx + 20 * cy, 200 - 40 * cx - 30 * cy}; };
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
        item->drawFrame(c.bottomUp ? makeBottomUpFrame(c.width, c.height, luma, chroma)
                                   : makePlanarFrame(c.width, c.height, luma, chroma),
                        item->outputIndex());
        const QImage image = scene.grab();
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const Yuv sample = chroma(x / 2, y / 2);
                const QRgb expected = shaderColour(luma(x, y), sample.u, sample.v);
                const QRgb actual = image.pixel(x * 100 + 50, y * 100 + 50);
                EXPECT_TRUE(coloursNear(actual, expected, ColourTolerance))
                    << "sample " << x << "," << y << ": " << colourText(actual).toStdString() << " expected "
                    << colourText(expected).toStdString();
            }
        }
        item->drawFrame(nullptr, item->outputIndex());
    }
    EXPECT_EQ(liveRenderFrames.load(), 0);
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
