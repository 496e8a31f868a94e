#include "InputTestSupport.h"

#include "FilterTestSupport.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "ZTDeinterlacer.h"
#include "ZTIOSource.h"
#include "ZTVideoFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_par.h>
}

namespace {
struct Shown {
    std::vector<std::string> md5s;
    std::vector<int64_t> timesUs;
};

// Every picture of a clip through a deinterlacer set up as the player's and
// the converter's sources set theirs up.
Shown throughDeinterlacer(const QString &fixture, bool perField, int mode)
{
    ZTRef<ZTDemuxerSource> source = openDemuxer(fixture, 0);
    auto deinterlacer = ZTRef<ZTDeinterlacer>::adopt(new ZTDeinterlacer(perField));
    deinterlacer->setFieldOrder(source->ioSource()->videoParameters()->field_order);
    deinterlacer->setMode(mode);
    Shown shown;
    for (;;) {
        ZTVideoFrame *frame = deinterlacer->next([&] { return source->nextVideoFrame(); },
                                                 [&] { return source->isEndOfStream(ZTMediaKind::Video); });
        if (!frame)
            break;
        shown.md5s.push_back(pictureMd5(frame->avFrame()));
        shown.timesUs.push_back(frame->presentationTime());
        frame->release();
    }
    return shown;
}
} // namespace

// Interlaced pictures come out as ffmpeg's own bwdif makes them, pixel for
// pixel, at field rate for the player and at frame rate for a conversion.
TEST(ZTDeinterlacer, InterlacedClipsComeOutAsFfmpegsBwdifMakesThem)
{
    const QString clip = fixturePath("interlaced_tff.mp4");
    struct Case {
        const char *name;
        bool perField;
        int mode;
        const char *filter;
    } cases[] = {
        {"player, automatic", true, ZTDeinterlacer::Auto, "bwdif=mode=send_field"},
        {"player, always", true, ZTDeinterlacer::On, "bwdif=mode=send_field"},
        {"conversion, automatic", false, ZTDeinterlacer::Auto, "bwdif=mode=send_frame"},
    };
    const qint64 frames = probeInteger(probeStreams(clip, true).at(0).toObject().value("nb_read_frames"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = throughDeinterlacer("interlaced_tff.mp4", c.perField, c.mode);
        EXPECT_EQ(shown.md5s, referenceMd5s(clip, c.filter));
        EXPECT_EQ(static_cast<qint64>(shown.md5s.size()), c.perField ? 2 * frames : frames);
        // One picture every field (20 ms at 25i) or every frame (40 ms).
        ASSERT_GE(shown.timesUs.size(), 2u);
        for (size_t i = 1; i < shown.timesUs.size(); ++i)
            EXPECT_NEAR(shown.timesUs[i] - shown.timesUs[i - 1], c.perField ? 20000 : 40000, 1) << i;
    }
}

// Progressive clips pass untouched in automatic mode; always deinterlacing
// filters them too; never deinterlacing leaves interlaced ones woven.
TEST(ZTDeinterlacer, PassesWhatNeedsNoDeinterlacing)
{
    struct Case {
        const char *name;
        const char *clip;
        int mode;
        const char *filter; // null: as decoded
    } cases[] = {
        {"progressive, automatic", "progressive_25.mp4", ZTDeinterlacer::Auto, nullptr},
        {"progressive, always", "progressive_25.mp4", ZTDeinterlacer::On, "bwdif=mode=send_field:deint=all"},
        {"interlaced, never", "interlaced_tff.mp4", ZTDeinterlacer::Off, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(throughDeinterlacer(c.clip, true, c.mode).md5s,
                  referenceMd5s(fixturePath(c.clip), c.filter ? QString::fromLatin1(c.filter) : QString()));
    }
}

// Untouched pictures are the very frames handed in, without a picture of
// delay; a seek drops what was held back for the old place.
TEST(ZTDeinterlacer, ProgressivePicturesGoStraightThroughAndResetForgetsHeldOnes)
{
    auto deinterlacer = ZTRef<ZTDeinterlacer>::adopt(new ZTDeinterlacer(true));
    auto *picture = new ZTVideoFrame(filtertest::makePicture(16, 8, 100), nullptr);
    picture->setTimeBase(1, 25);
    deinterlacer->push(picture);
    ZTVideoFrame *out = deinterlacer->pull();
    EXPECT_EQ(out, picture);
    EXPECT_FALSE(deinterlacer->isFiltering());
    out->release();

    // Interlaced pictures are held back (the filter looks one ahead).
    for (int i = 0; i < 2; ++i) {
        AVFrame *woven = filtertest::makePicture(16, 8, 100, {0, 0, 0, 0}, 235, i);
        woven->interlaced_frame = 1;
        woven->top_field_first = 1;
        auto *frame = new ZTVideoFrame(woven, nullptr);
        frame->setTimeBase(1, 25);
        deinterlacer->push(frame);
    }
    EXPECT_TRUE(deinterlacer->isFiltering());
    deinterlacer->reset();
    EXPECT_EQ(deinterlacer->pull(), nullptr);
    EXPECT_FALSE(deinterlacer->isFiltering());
}

// Changing the mode while playing loses no picture: what the filter holds
// comes out before the pictures pass unfiltered.
TEST(ZTDeinterlacer, SwitchingOffMidStreamLosesNoPicture)
{
    const QString clip = fixturePath("interlaced_tff.mp4");
    ZTRef<ZTDemuxerSource> source = openDemuxer("interlaced_tff.mp4", 0);
    auto deinterlacer = ZTRef<ZTDeinterlacer>::adopt(new ZTDeinterlacer(true));
    deinterlacer->setFieldOrder(source->ioSource()->videoParameters()->field_order);
    int shown = 0;
    int decoded = 0;
    const auto read = [&]() -> ZTVideoFrame * {
        ZTVideoFrame *frame = source->nextVideoFrame();
        if (frame && ++decoded == 3)
            deinterlacer->setMode(ZTDeinterlacer::Off);
        return frame;
    };
    while (ZTVideoFrame *frame = deinterlacer->next(read, [&] { return source->isEndOfStream(ZTMediaKind::Video); })) {
        ++shown;
        frame->release();
    }
    // Two frames at field rate, then one picture per frame.
    const qint64 frames = probeInteger(probeStreams(clip, true).at(0).toObject().value("nb_read_frames"));
    EXPECT_EQ(shown, 2 * 2 + (frames - 2));
}
