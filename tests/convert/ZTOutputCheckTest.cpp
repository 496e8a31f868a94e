/*
 * Tests for the output check and the upright steps. ZTOutputCheck collects expected streams and an
 * expected duration with a tolerance, then checks a written file and fills in a reason when the
 * file does not match. Its cases run against a fixture whose real duration is probed first.
 * ZTUprightSteps turns a display matrix into a rotation and flips, and is checked against matrices
 * built with libavutil.
 */
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTOutputCheck.h"
#include "ZTUprightSteps.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
}

namespace {
ZTOutputCheck::Stream video(int codec, int width, int height)
{
    return {AVMEDIA_TYPE_VIDEO, codec, width, height};
}

ZTOutputCheck::Stream audio(int codec)
{
    // Width and height are left at their defaults, so for audio only the codec is expected.
    return {AVMEDIA_TYPE_AUDIO, codec};
}

qint64 probedDuration(const QString &fixture)
{
    // The expected duration is the fixture's own, as ffprobe reports it, so the cases do not
    // depend on a fixed length.
    const QJsonObject format = probeMedia(fixturePath(fixture), {"-show_format"}).value("format").toObject();
    return probeMicroseconds(format.value("duration"));
}

// conv_30fps.mp4 as ffprobe reads it: H.264 320x240 and AAC.
TEST(OutputCheck, AcceptsWhatWasWrittenAndNamesEveryMismatch)
{
    const qint64 duration = probedDuration("conv_30fps.mp4");
    ASSERT_GT(duration, 0);
    // Streams match in any order, but each expected stream needs a file stream of its own, so a
    // second AAC finds none. The duration may be off by up to the tolerance (30000 is within
    // 40000), while 500000 is outside it and the reason then says how long the file lasts.
    struct Case {
        const char *label;
        std::vector<ZTOutputCheck::Stream> streams;
        int64_t duration;
        int64_t tolerance;
        const char *reason; // null: the file matches
    } cases[] = {
        {"as written", {video(AV_CODEC_ID_H264, 320, 240), audio(AV_CODEC_ID_AAC)}, duration, 40000, nullptr},
        {"in another order", {audio(AV_CODEC_ID_AAC), video(AV_CODEC_ID_H264, 320, 240)}, duration, 40000, nullptr},
        {"within the tolerance", {video(AV_CODEC_ID_H264, 320, 240)}, duration + 30000, 40000, nullptr},
        {"another codec", {video(AV_CODEC_ID_HEVC, 320, 240)}, duration, 40000, "has no hevc stream of 320x240"},
        {"another size", {video(AV_CODEC_ID_H264, 640, 480)}, duration, 40000, "has no h264 stream of 640x480"},
        {"a stream too many",
         {video(AV_CODEC_ID_H264, 320, 240), audio(AV_CODEC_ID_AAC), audio(AV_CODEC_ID_AAC)},
         duration,
         40000,
         "has no aac stream"},
        {"cut short", {video(AV_CODEC_ID_H264, 320, 240)}, duration + 500000, 40000, "lasts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ZTOutputCheck check;
        for (const ZTOutputCheck::Stream &stream : c.streams)
            check.expectStream(stream);
        check.expectDuration(c.duration, c.tolerance);
        std::string reason;
        const bool matches = check.check(fixturePathUtf8("conv_30fps.mp4").c_str(), &reason);
        EXPECT_EQ(matches, c.reason == nullptr) << reason;
        if (c.reason) {
            // Only a part of the reason is compared: the words that name the mismatch.
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        }
    }
}

TEST(OutputCheck, AFileThatDoesNotReadBackFails)
{
    ZTOutputCheck check;
    check.expectStream(video(AV_CODEC_ID_H264, 160, 120));
    std::string reason;
    // Its index was never written.
    EXPECT_FALSE(check.check(fixturePathUtf8("in_half_moov_at_end.mp4").c_str(), &reason));
    // A file that cannot be read back gives this fixed reason instead of a stream mismatch.
    EXPECT_EQ(reason, "the written file cannot be read back");
}

// The steps that show a stored picture as its display matrix asks. The
// matrices are described by the angle ffprobe reports for them (degrees
// counter-clockwise, as av_display_rotation_get reads them).
TEST(UprightSteps, FollowTheDisplayMatrix)
{
    struct Case {
        const char *label;
        double reportedRotation;
        bool mirrorLeftRight;
        bool mirrorUpDown;
        int rotation;
        bool flipH;
        bool flipV;
    } cases[] = {
        {"upright", 0, false, false, 0, false, false},
        {"a quarter turn counter-clockwise", 90, false, false, 270, false, false},
        {"a quarter turn clockwise", -90, false, false, 90, false, false},
        {"upside down", -180, false, false, 0, true, true},
        {"mirrored", 0, true, false, 0, true, false},
        {"mirrored upside down", 0, false, true, 0, false, true},
        {"nearly a quarter turn", -89.6, false, false, 90, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        int32_t matrix[9];
        // av_display_rotation_get reads back the negated angle given to av_display_rotation_set,
        // so the angle is set negated. The assertion confirms this only for unflipped matrices,
        // since a flip changes the entries the angle is read from.
        av_display_rotation_set(matrix, -c.reportedRotation);
        av_display_matrix_flip(matrix, c.mirrorLeftRight, c.mirrorUpDown);
        if (!c.mirrorLeftRight && !c.mirrorUpDown) {
            ASSERT_NEAR(av_display_rotation_get(matrix), c.reportedRotation, 0.01);
        }
        // A reported 90 gives 270 and -90 gives 90. A half turn comes out as both flips with no
        // rotation, and -89.6 is rounded to the nearest quarter turn.
        const ZTUprightSteps steps(matrix);
        EXPECT_EQ(steps.rotation(), c.rotation);
        EXPECT_EQ(steps.flipsHorizontally(), c.flipH);
        EXPECT_EQ(steps.flipsVertically(), c.flipV);
        // Only the 90 and 270 rotations swap width and height.
        EXPECT_EQ(steps.swapsSides(), c.rotation == 90 || c.rotation == 270);
    }
    // A null matrix means no steps at all.
    EXPECT_TRUE(ZTUprightSteps(nullptr).isNone());
}
}
