#include "InputTestSupport.h"

#include "DisplayMatrixFile.h"
#include "FilterTestSupport.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTBufferSrcParameter.h"
#include "ZTFilterGraph.h"
#include "ZTIOSource.h"
#include "ZTUprightParameter.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

namespace {
struct Turn {
    int clockwise;
    bool mirror;
};
const Turn AllTurns[] = {{0, false}, {90, false}, {180, false}, {270, false},
                         {0, true},  {90, true},  {180, true},  {270, true}};

// The luma plane as a grey image.
QImage lumaImage(const AVFrame *picture)
{
    QImage image(picture->width, picture->height, QImage::Format_Grayscale8);
    for (int y = 0; y < picture->height; ++y)
        memcpy(image.scanLine(y), picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0], picture->width);
    return image;
}
} // namespace

// Matrices made with FFmpeg's own helpers: a clockwise rotation
// (av_display_rotation_set), then a mirror of the result
// (av_display_matrix_flip).
TEST(ZTDisplayOrientation, ReadsRotationAndMirrorFromADisplayMatrix)
{
    for (const Turn &turn : AllTurns) {
        SCOPED_TRACE(turn.clockwise);
        SCOPED_TRACE(turn.mirror);
        int32_t matrix[9];
        makeDisplayMatrix(matrix, turn.clockwise, turn.mirror);
        const ZTDisplayOrientation orientation = ZTDisplayOrientation::fromDisplayMatrix(matrix);
        EXPECT_EQ(orientation.rotation(), turn.clockwise);
        EXPECT_EQ(orientation.horizontalFlip(), turn.mirror);
    }
    // A mirror top to bottom is a half turn mirrored left to right.
    int32_t vertical[9];
    av_display_rotation_set(vertical, 0);
    av_display_matrix_flip(vertical, 0, 1);
    const ZTDisplayOrientation flipped = ZTDisplayOrientation::fromDisplayMatrix(vertical);
    EXPECT_EQ(flipped.rotation(), 180);
    EXPECT_TRUE(flipped.horizontalFlip());
    // Nearly a quarter turn is a quarter turn.
    int32_t skewed[9];
    av_display_rotation_set(skewed, 89.6);
    EXPECT_EQ(ZTDisplayOrientation::fromDisplayMatrix(skewed).rotation(), 90);
    // Nothing, or nothing readable: upright.
    const int32_t empty[9] = {};
    for (const int32_t *matrix : {static_cast<const int32_t *>(nullptr), empty}) {
        const ZTDisplayOrientation upright = ZTDisplayOrientation::fromDisplayMatrix(matrix);
        EXPECT_EQ(upright.rotation(), 0);
        EXPECT_FALSE(upright.horizontalFlip());
    }
    // Angles out of range come to a quarter turn in 0..270.
    EXPECT_EQ(ZTDisplayOrientation(-90, false).rotation(), 270);
    EXPECT_EQ(ZTDisplayOrientation(450, false).rotation(), 90);
}

// ffprobe reports the counter-clockwise angle of the same side data.
TEST(ZTDisplayOrientation, ReadsTheStreamsSideDataAsFfprobeDoes)
{
    for (const char *clip : {"rotate_grid.mp4", "rotate_grid_90.mp4", "rotate_grid_180.mp4", "rotate_grid_270.mp4"}) {
        SCOPED_TRACE(clip);
        const QJsonObject stream = probeStreams(fixturePath(clip)).at(0).toObject();
        int counterClockwise = 0;
        for (const QJsonValue &data : stream.value("side_data_list").toArray()) {
            if (data.toObject().value("side_data_type").toString() == "Display Matrix")
                counterClockwise = data.toObject().value("rotation").toInt();
        }
        ZTRef<ZTDemuxerSource> source = openDemuxer(clip, 0);
        ZTIOSource *input = source->ioSource();
        const ZTDisplayOrientation orientation = input->streamOrientation(input->videoStream());
        EXPECT_EQ(orientation.rotation(), ((360 - counterClockwise) % 360 + 360) % 360);
        EXPECT_FALSE(orientation.horizontalFlip());
        // Out of range: upright.
        EXPECT_EQ(input->streamOrientation(99).rotation(), 0);
    }
}

// The upright filter turns a stored picture as Qt's own transform does.
TEST(ZTUprightParameter, TurnsPicturesByMovingPixelsExactly)
{
    // Every luma sample differs, so any wrong placement shows.
    ZTAVFramePtr stored(filtertest::makePicture(6, 4, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            stored->data[0][y * stored->linesize[0] + x] = static_cast<uint8_t>(16 + 9 * x + 50 * y);
    stored->pts = 0;
    const QImage storedImage = lumaImage(stored.get());
    for (const Turn &turn : AllTurns) {
        SCOPED_TRACE(turn.clockwise);
        SCOPED_TRACE(turn.mirror);
        auto frame = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(filtertest::deepCopy(stored.get()), nullptr));
        frame->setTimeBase(1, 25);
        auto graph = ZTRef<ZTFilterGraph>::adopt(
            new ZTFilterGraph(new ZTBufferSrcParameter(frame->videoDescription(), nullptr)));
        auto upright =
            ZTRef<ZTUprightParameter>::adopt(new ZTUprightParameter(ZTDisplayOrientation(turn.clockwise, turn.mirror)));
        graph->addParameter(upright.get());
        ASSERT_TRUE(graph->configure()) << upright->description();
        ASSERT_TRUE(graph->push(frame.get()));
        auto out = ZTRef<ZTFrame>::adopt(graph->pull());
        ASSERT_TRUE(out);
        QImage expected = storedImage.transformed(QTransform().rotate(turn.clockwise));
        if (turn.mirror)
            expected = expected.mirrored(true, false);
        EXPECT_EQ(lumaImage(out->avFrame()), expected) << upright->description();
    }
}
