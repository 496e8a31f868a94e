#include "PlayControllerTestSupport.h"

#include "TestImages.h"
#include "VPSettings.h"
#include "ZTDeinterlacer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

using namespace playtest;

namespace {
// The next snapshot that satisfies done, taken as the user takes one.
QImage snapshotWhen(VPPlayController *controller, const std::function<bool(const QImage &)> &done)
{
    const QDir folder(VPSettings::snapshotPath());
    QImage saved;
    waitWithEvents([&] {
        const QStringList before = folder.entryList(QDir::Files);
        controller->saveSnapshot();
        for (const QString &name : folder.entryList(QDir::Files)) {
            if (before.contains(name))
                continue;
            saved = QImage(folder.filePath(name)).convertToFormat(QImage::Format_ARGB32);
            QFile::remove(folder.filePath(name));
        }
        return !saved.isNull() && done(saved);
    });
    return saved;
}

bool blocksLike(const QImage &image, const QImage &reference)
{
    if (image.size() != reference.size())
        return false;
    for (double fy : {0.25, 0.75}) {
        for (double fx : {0.25, 0.75}) {
            const QPoint at(static_cast<int>(fx * image.width()), static_cast<int>(fy * image.height()));
            if (!coloursNear(image.pixel(at), reference.pixel(at), OracleTolerance))
                return false;
        }
    }
    return true;
}
} // namespace

// A phone clip shows upright; the user's Rotate Left turns the upright
// picture, and Reset goes back to it, as ffmpeg shows the clip turned by
// its display matrix and then by transpose.
TEST_F(PlayControllerTest, RotateLeftTurnsTheUprightPictureAndResetReturnsToIt)
{
    for (const char *fixture : {"rotate_grid_90.mp4", "rotate_grid_180.mp4", "rotate_grid_270.mp4"}) {
        SCOPED_TRACE(fixture);
        const QImage upright = ffmpegPicture(fixturePath(fixture));
        const QImage turnedLeft = ffmpegPicture(fixturePath(fixture), "transpose=cclock");
        auto record = recordOf(clip(fixture, QStringLiteral("phone_%1").arg(fixture)));
        ASSERT_TRUE(m_controller->loadMedia(record.get(), true));
        const QImage first =
            snapshotWhen(m_controller.get(), [&](const QImage &image) { return blocksLike(image, upright); });
        EXPECT_TRUE(blocksLike(first, upright)) << first.width() << "x" << first.height();

        m_controller->rotateLeft();
        const QImage left =
            snapshotWhen(m_controller.get(), [&](const QImage &image) { return blocksLike(image, turnedLeft); });
        EXPECT_TRUE(blocksLike(left, turnedLeft)) << left.width() << "x" << left.height();

        m_controller->rotateReset();
        const QImage reset =
            snapshotWhen(m_controller.get(), [&](const QImage &image) { return blocksLike(image, upright); });
        EXPECT_TRUE(blocksLike(reset, upright)) << reset.width() << "x" << reset.height();
    }
}

// Deinterlacing follows the Playback menu's choice: at field rate while it
// is on, one picture per frame once it is off.
TEST_F(PlayControllerTest, DeinterlaceModeReachesTheLoadedAndTheNextFiles)
{
    EXPECT_EQ(m_controller->deinterlaceMode(), ZTDeinterlacer::Auto);
    auto record = recordOf(clip("interlaced_tff.mp4", "woven.mp4"));
    ASSERT_TRUE(m_controller->loadMedia(record.get(), true));
    // The time between the pictures of two steps.
    const auto stepInterval = [&] {
        const size_t before = m_screen->presentations().size();
        m_controller->asPlayer()->step();
        const int64_t first = nextPictureTime(before);
        m_controller->asPlayer()->step();
        return nextPictureTime(before + 1) - first;
    };
    EXPECT_NEAR(stepInterval(), 20000, 1) << "a picture per field";

    QSignalSpy changes(m_controller.get(), &VPPlayController::deinterlaceModeChanged);
    m_controller->setDeinterlaceMode(ZTDeinterlacer::Off);
    m_controller->setDeinterlaceMode(ZTDeinterlacer::Off);
    m_controller->setDeinterlaceMode(7); // no such mode
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(m_controller->deinterlaceMode(), ZTDeinterlacer::Off);
    // The pictures the filter still held come first.
    stepInterval();
    stepInterval();
    EXPECT_NEAR(stepInterval(), 40000, 1) << "a picture per frame";

    // The next file starts with the same choice.
    auto other = recordOf(clip("interlaced_tff.mp4", "again.mp4"));
    ASSERT_TRUE(m_controller->loadMedia(other.get(), true));
    EXPECT_NEAR(stepInterval(), 40000, 1);
}
