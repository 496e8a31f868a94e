/*
 * Checks that the snapshot writer turns a decoded YUV 4:2:0 picture into an image file, and that
 * it fails in the expected cases. Each test builds its picture with stripedPicture, writes it
 * under a name from outputPath, then reads the file back with Qt. Saves return 0 on success and 1
 * on failure: an unknown suffix, a folder that does not exist, or a frame without data.
 */
#include "PlayerTestSupport.h"
#include "TestPictures.h"

#include "ZTSnapshotWriter.h"
#include "ZTVideoFrame.h"
#include "ZTVideoFrameToolQT.h"

#include <QFile>
#include <QImage>

#include <cstring>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// A dark picture with one bright column, so that any shear of the rows
// moves the column away from its place.
ZTVideoFrame *stripedPicture(int width, int height, int column, int sarNum, int sarDen)
{
    AVFrame *frame = allocateYuv420Picture(width, height, sarNum, sarDen);
    for (int y = 0; y < height; ++y) {
        // Rows are addressed by linesize, not width, because a plane's rows may be padded beyond
        // the picture's width.
        uint8_t *row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        memset(row, 16, static_cast<size_t>(width));
        row[column] = 235;
        row[column + 1] = 235;
    }
    for (int plane = 1; plane < 3; ++plane)
        memset(frame->data[plane], 128, static_cast<size_t>(frame->linesize[plane]) * ((height + 1) / 2));
    return new ZTVideoFrame(frame, nullptr);
}

QString outputPath(const char *name)
{
    const QString path = testOutputDir() + "/" + name;
    // Removing a stale file first means a failed save cannot pass on an earlier image.
    QFile::remove(path);
    return path;
}
}

TEST(ZTSnapshotWriter, SavesAtTheDisplayAspectWithoutShear)
{
    struct Case {
        int width, height, sarNum, sarDen;
        int savedWidth;
    } cases[] = {
        {720, 576, 16, 15, 768}, // anamorphic: stretched to its display width
        {320, 240, 1, 1, 320},   // square pixels: saved as decoded
        {854, 480, 0, 1, 854},   // rows of 2562 bytes, not a multiple of four
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const int column = c.width / 2 + 1;
        const QString path = outputPath("snapshot.png");
        ZTVideoFrame *frame = stripedPicture(c.width, c.height, column, c.sarNum, c.sarDen);
        ASSERT_EQ(ZTSnapshotWriter::save(frame, path.toUtf8().constData()), 0);
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), c.savedWidth);
        EXPECT_EQ(image.height(), c.height);
        // The column scales with the width: 361 * 768 / 720 = 385 for the anamorphic case.
        const int x = column * c.savedWidth / c.width;
        for (int y = 0; y < image.height(); y += 7) {
            EXPECT_GT(qGray(image.pixel(x, y)), 200) << "row " << y;
            // A dark pixel 12 to the left shows that the rows were not shifted against each other.
            EXPECT_LT(qGray(image.pixel(x - 12, y)), 60) << "row " << y;
            // Stops at the first failing row so that one case does not flood the output.
            if (testing::Test::HasFailure())
                break;
        }
    }
}

TEST(ZTSnapshotWriter, TheSuffixChoosesTheFormatAndAnUnknownOneFails)
{
    const QString jpeg = outputPath("snapshot.jpeg");
    ASSERT_EQ(ZTSnapshotWriter::save(stripedPicture(64, 48, 10, 1, 1), jpeg.toUtf8().constData()), 0);
    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(3).startsWith("\xFF\xD8\xFF")) << "a JPEG file";

    const QString unknown = outputPath("snapshot.unknownsuffix");
    EXPECT_EQ(ZTSnapshotWriter::save(stripedPicture(64, 48, 10, 1, 1), unknown.toUtf8().constData()), 1);
    EXPECT_FALSE(QFile::exists(unknown));
    const QString unwritable = testOutputDir() + "/no-such-folder/snapshot.png";
    EXPECT_EQ(ZTSnapshotWriter::save(stripedPicture(64, 48, 10, 1, 1), unwritable.toUtf8().constData()), 1);
}

TEST(ZTSnapshotWriter, APictureWithoutDataIsNotSaved)
{
    // A freshly allocated frame has no planes.
    auto *empty = new ZTVideoFrame(av_frame_alloc(), nullptr);
    EXPECT_EQ(ZTSnapshotWriter::save(empty, outputPath("empty.png").toUtf8().constData()), 1);
    ZTVideoFrameToolQT tool;
    EXPECT_TRUE(tool.toImage(nullptr).isNull());
}
