/*
 * Tests the pieces behind thumbnails. ZTThumbnail::turned reorders stored RGBA pixels for a
 * ZTDisplayOrientation, and the orientation itself is read from a display matrix or from a stream.
 * ZTThumbnailCache holds retained pictures under a byte budget and drops the least recently used.
 * ZTKeyFrameIndex keeps key frames in order and answers which one lies at or before a presentation
 * time, within the stretch it covers. Test pictures are numbered so that each pixel's red byte
 * shows where it came from.
 */
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTDisplayOrientation.h"
#include "ZTKeyFrameIndex.h"
#include "ZTRef.h"
#include "ZTThumbnail.h"
#include "ZTThumbnailCache.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace {
// A picture whose pixels are their own numbers: pixel i is (i, i, i, 255).
std::vector<uint8_t> numberedPixels(int count)
{
    // Four bytes per pixel. The cast wraps values past 255, which only matters to the small
    // pictures whose pixel positions are compared.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < count; ++i)
        pixels.insert(pixels.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255});
    return pixels;
}

ZTThumbnail *pictureOf(int width, int height)
{
    // Callers adopt the returned picture so that its single reference is released.
    return new ZTThumbnail(width, height, numberedPixels(width * height), 0);
}
}

// The stored picture (3 wide, 2 high) is
//   0 1 2
//   3 4 5
// and each row says how it shows once turned.
struct TurnCase {
    const char *name;
    int rotation;
    bool flip;
    int width;
    int height;
    // shown lists the stored index at each output position, row by row. For a clockwise quarter
    // turn, the first stored column read bottom to top (3, then 0) becomes the first row.
    std::vector<int> shown;
};

class ThumbnailTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(ThumbnailTurn, MovesEveryPixelWhereTheTurnTakesIt)
{
    const TurnCase &turn = GetParam();
    const std::vector<uint8_t> stored = numberedPixels(6);
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> turned = ZTThumbnail::turned(
        stored.data(), 3, 2, 3 * 4, ZTDisplayOrientation(turn.rotation, turn.flip), &width, &height);
    EXPECT_EQ(width, turn.width);
    EXPECT_EQ(height, turn.height);
    ASSERT_EQ(turned.size(), turn.shown.size() * 4);
    std::vector<int> shown;
    // Only the red byte of each pixel is read, since it equals the stored index.
    for (size_t i = 0; i < turned.size(); i += 4)
        shown.push_back(turned[i]);
    EXPECT_EQ(shown, turn.shown);
}

// In mirrored cases the turn comes first and each row is then reversed. The quarter turn gives 3 0
// / 4 1 / 5 2, and mirrored it gives 0 3 / 1 4 / 2 5.
INSTANTIATE_TEST_SUITE_P(Turns, ThumbnailTurn,
                         testing::Values(TurnCase{"upright", 0, false, 3, 2, {0, 1, 2, 3, 4, 5}},
                                         TurnCase{"quarter", 90, false, 2, 3, {3, 0, 4, 1, 5, 2}},
                                         TurnCase{"half", 180, false, 3, 2, {5, 4, 3, 2, 1, 0}},
                                         TurnCase{"three_quarters", 270, false, 2, 3, {2, 5, 1, 4, 0, 3}},
                                         TurnCase{"mirrored", 0, true, 3, 2, {2, 1, 0, 5, 4, 3}},
                                         TurnCase{"quarter_mirrored", 90, true, 2, 3, {0, 3, 1, 4, 2, 5}},
                                         TurnCase{"three_quarters_mirrored", 270, true, 2, 3, {5, 2, 4, 1, 3, 0}}),
                         [](const testing::TestParamInfo<TurnCase> &info) { return std::string(info.param.name); });

// Display matrices written by FFmpeg's own helpers: a clockwise turn
// (av_display_rotation_set), then an optional left-right mirror of the
// result (av_display_matrix_flip).
struct MatrixCase {
    const char *name;
    double clockwiseSet;
    bool mirrored;
    // The expected clockwise rotation, always given in [0, 360).
    int clockwise;
};

class DisplayMatrixOrientation : public testing::TestWithParam<MatrixCase> {};

TEST_P(DisplayMatrixOrientation, TurnsAsTheMatrixDoes)
{
    const MatrixCase &matrixCase = GetParam();
    int32_t matrix[9];
    // av_display_matrix_flip with (1, 0) mirrors left-right only, after the rotation has been
    // written.
    av_display_rotation_set(matrix, matrixCase.clockwiseSet);
    if (matrixCase.mirrored)
        av_display_matrix_flip(matrix, 1, 0);
    const ZTDisplayOrientation orientation = ZTDisplayOrientation::fromDisplayMatrix(matrix);
    EXPECT_EQ(orientation.rotation(), matrixCase.clockwise);
    EXPECT_EQ(orientation.horizontalFlip(), matrixCase.mirrored);
}

// -90 comes out as 270 and 89.6 is expected to come out as 90; in every mirrored case the rotation
// stays what it would be unmirrored.
INSTANTIATE_TEST_SUITE_P(
    Matrices, DisplayMatrixOrientation,
    testing::Values(MatrixCase{"upright", 0, false, 0}, MatrixCase{"quarter", 90, false, 90},
                    MatrixCase{"minus_quarter", -90, false, 270}, MatrixCase{"half", 180, false, 180},
                    MatrixCase{"three_quarters", 270, false, 270}, MatrixCase{"nearly_quarter", 89.6, false, 90},
                    MatrixCase{"mirrored", 0, true, 0}, MatrixCase{"quarter_mirrored", 90, true, 90},
                    MatrixCase{"minus_quarter_mirrored", -90, true, 270}, MatrixCase{"half_mirrored", 180, true, 180}),
    [](const testing::TestParamInfo<MatrixCase> &info) { return std::string(info.param.name); });

TEST(DisplayOrientation, UprightWithoutAMatrix)
{
    // A null matrix and a null stream both give an upright orientation with no flip.
    const ZTDisplayOrientation none = ZTDisplayOrientation::fromDisplayMatrix(nullptr);
    EXPECT_EQ(none.rotation(), 0);
    EXPECT_FALSE(none.horizontalFlip());
    EXPECT_EQ(ZTDisplayOrientation::ofStream(nullptr).rotation(), 0);
}

TEST(DisplayOrientation, OfAStreamFollowsFfprobesRotation)
{
    for (const char *fixture : {"thumbs_rotated.mp4", "thumbs_gop.mp4"}) {
        SCOPED_TRACE(fixture);
        AVFormatContext *format = nullptr;
        ASSERT_EQ(avformat_open_input(&format, fixturePathUtf8(fixture).c_str(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        ASSERT_GE(video, 0);
        const ZTDisplayOrientation orientation = ZTDisplayOrientation::ofStream(format->streams[video]);
        // The orientation is returned by value, so it is still usable after the context it was
        // read from is closed.
        avformat_close_input(&format);
        // ffprobe's rotation is counter-clockwise.
        int probed = 0;
        const QJsonObject stream = probeStreams(fixturePath(fixture)).at(video).toObject();
        for (const QJsonValue &data : stream.value("side_data_list").toArray())
            probed = data.toObject().value("rotation").toInt();
        // ffprobe counts counter-clockwise, so its value is negated and brought into [0, 360). A
        // probed 90 gives (-90 + 360) % 360 = 270, and a stream with no rotation stays at 0.
        EXPECT_EQ(orientation.rotation(), ((-probed % 360) + 360) % 360);
        EXPECT_FALSE(orientation.horizontalFlip());
    }
}

TEST(ThumbnailCache, DropsTheLeastRecentlyUsedToStayWithinItsBudget)
{
    const auto first = ZTRef<ZTThumbnail>::adopt(pictureOf(10, 10));
    const auto second = ZTRef<ZTThumbnail>::adopt(pictureOf(10, 10));
    const auto third = ZTRef<ZTThumbnail>::adopt(pictureOf(10, 10));
    // The budget fits exactly two of the three equal-sized pictures.
    ZTThumbnailCache cache(first->byteSize() * 2);
    cache.insert(1, first.get());
    cache.insert(2, second.get());
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(first->retainCount(), 2) << "the cache holds its own reference";
    // Using the first makes the second the oldest.
    EXPECT_EQ(ZTRef<ZTThumbnail>::adopt(cache.find(1)).get(), first.get());
    // The third insert goes over budget and drops key 2, now the oldest, releasing the cache's
    // reference to it.
    cache.insert(3, third.get());
    EXPECT_EQ(cache.count(), 2);
    EXPECT_LE(cache.bytes(), cache.byteLimit());
    EXPECT_FALSE(ZTRef<ZTThumbnail>::adopt(cache.find(2)));
    EXPECT_EQ(second->retainCount(), 1) << "a dropped picture is released";
    EXPECT_TRUE(ZTRef<ZTThumbnail>::adopt(cache.find(1)));
    EXPECT_TRUE(ZTRef<ZTThumbnail>::adopt(cache.find(3)));
    // The same key again replaces the picture.
    cache.insert(3, second.get());
    EXPECT_EQ(ZTRef<ZTThumbnail>::adopt(cache.find(3)).get(), second.get());
    EXPECT_EQ(third->retainCount(), 1);
    EXPECT_EQ(cache.bytes(), first->byteSize() + second->byteSize());
    cache.clear();
    EXPECT_EQ(cache.bytes(), 0);
    EXPECT_EQ(first->retainCount(), 1);
}

TEST(ThumbnailCache, KeepsNothingLargerThanItsWholeBudget)
{
    const auto large = ZTRef<ZTThumbnail>::adopt(pictureOf(64, 64));
    // With a budget one byte short of the picture, the insert keeps nothing and takes no
    // reference.
    ZTThumbnailCache cache(large->byteSize() - 1);
    cache.insert(1, large.get());
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0);
    EXPECT_EQ(large->retainCount(), 1);
}

TEST(KeyFrameIndex, AnswersOnlyForTheStretchItCovers)
{
    // add takes a seek time and a presentation time. lastAtOrBefore returns the position of the
    // last key frame shown at or before a time, or -1 if there is none.
    ZTKeyFrameIndex index;
    // Decoding order: key frames sought at 0, 100, 200; the second's
    // presentation time is not known yet.
    index.add(0, 20);
    index.add(100, ZTKeyFrameIndex::UnknownTime);
    index.add(200, 220);
    // covers is true up to and including 250 and false beyond it until setComplete.
    index.setCoveredUntil(250);
    EXPECT_TRUE(index.covers(250));
    EXPECT_FALSE(index.covers(251));
    // 20 is the first known presentation time, so 10 lies before every key frame.
    EXPECT_EQ(index.lastAtOrBefore(10), -1) << "before the first key frame";
    EXPECT_EQ(index.lastAtOrBefore(20), 0);
    EXPECT_EQ(index.lastAtOrBefore(99), 0);
    // Not yet read: its decoding time bounds its presentation from below.
    EXPECT_EQ(index.lastAtOrBefore(100), 1);
    index.learnPts(100, 120);
    // With 120 learned, 110 falls back to key frame 0; before that, the key frame at 100 was taken
    // for any time from 100 on.
    EXPECT_EQ(index.lastAtOrBefore(110), 0);
    EXPECT_EQ(index.lastAtOrBefore(120), 1);
    EXPECT_EQ(index.lastAtOrBefore(219), 1);
    EXPECT_EQ(index.lastAtOrBefore(1000), 2);
    // Adding a listed key frame again only completes it; out of order goes
    // to its place.
    index.add(200, 221);
    // The new entry goes in at position 1, between 0 and 100. The entry at 200 moves to position 3
    // and keeps the pts 221 given by the repeated add.
    index.add(50, 60);
    EXPECT_EQ(index.size(), 4);
    EXPECT_EQ(index.at(1).seekTime, 50);
    EXPECT_EQ(index.at(3).pts, 221);
    // After setComplete every time counts as covered.
    index.setComplete();
    EXPECT_TRUE(index.covers(1000000));
}
