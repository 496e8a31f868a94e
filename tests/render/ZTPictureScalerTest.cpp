// The CPU scaler's results handed out by reference: what a painter holds is
// never written over, whatever the scaler makes meanwhile.
#include "RenderTestSupport.h"

#include "ZTPictureScaler.h"
#include "ZTRef.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

ZTAVFramePtr scaledGrey(ZTPictureScaler &scaler, int luma)
{
    const auto frame = ZTRef<ZTVideoFrame>::adopt(makeFlatFrame(320, 180, Yuv{luma, 128, 128}));
    return scaler.scaleShared(frame->avFrame(), 64, 36, ZTPictureScaler::Order::Bgra);
}

QRgb middleOf(const AVFrame *pixels)
{
    return bgraPixelAt(pixels, 32, 18);
}

QRgb ffmpegGrey(int luma)
{
    return ffmpegColourOf(Yuv{luma, 128, 128});
}

} // namespace

TEST(ZTPictureScaler, APictureHeldIsNeverWrittenOverNorLostWithTheScalersBuffers)
{
    ZTPictureScaler scaler;
    const ZTAVFramePtr held = scaledGrey(scaler, 40);
    ASSERT_TRUE(held);
    const QRgb dark = ffmpegGrey(40);
    EXPECT_TRUE(coloursNear(middleOf(held.get()), dark, OracleTolerance))
        << colourText(middleOf(held.get())).toStdString();
    // The next pictures take turns in the other buffers; the one held keeps its pixels.
    for (int luma : {200, 120, 220}) {
        const ZTAVFramePtr next = scaledGrey(scaler, luma);
        ASSERT_TRUE(next);
        EXPECT_NE(next->data[0], held->data[0]);
        EXPECT_TRUE(coloursNear(middleOf(next.get()), ffmpegGrey(luma), OracleTolerance)) << luma;
        EXPECT_TRUE(coloursNear(middleOf(held.get()), dark, OracleTolerance)) << "written over after " << luma;
    }
    scaler.release();
    EXPECT_TRUE(coloursNear(middleOf(held.get()), dark, OracleTolerance)) << "lost with the scaler's buffers";
    const ZTAVFramePtr after = scaledGrey(scaler, 160);
    ASSERT_TRUE(after);
    EXPECT_TRUE(coloursNear(middleOf(after.get()), ffmpegGrey(160), OracleTolerance));
    EXPECT_TRUE(coloursNear(middleOf(held.get()), dark, OracleTolerance));
}
