#include "ZTAVPointers.h"
#include "ZTVideoFrame.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

namespace {
// A flat picture: every pixel the same colour (and alpha, where there is one).
ZTAVFramePtr flatPicture(int width, int height, AVPixelFormat format)
{
    ZTAVFramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    const uint8_t values[4] = {150, 90, 200, 176}; // Y, Cb, Cr, alpha
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const int rows = plane == 1 || plane == 2 ? (height + 1) / 2 : height;
        for (int y = 0; y < rows; ++y)
            memset(frame->data[plane] + y * frame->linesize[plane], values[plane], frame->linesize[plane]);
    }
    return frame;
}
} // namespace

// FFmpeg's fast YUV-to-RGB paths convert blocks of 8 pixels; every pixel of
// every row must still be converted, whatever the width.
TEST(ZTVideoFrame, ConvertedCopyToRgbConvertsEveryPixelOfEveryWidth)
{
    struct Case {
        AVPixelFormat source;
        AVPixelFormat target;
        int bytesPerPixel;
    };
    const Case cases[] = {
        {AV_PIX_FMT_YUVA420P, AV_PIX_FMT_RGBA, 4},
        {AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGBA, 4},
        {AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA, 4},
        {AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB24, 3},
    };
    for (const Case &c : cases) {
        for (int width = 1; width <= 40; ++width) {
            for (int height : {2, 7, 10}) {
                ZTAVFramePtr source = flatPicture(width, height, c.source);
                ZTAVFramePtr rgb(ZTVideoFrame::convertedCopy(source.get(), c.target));
                ASSERT_TRUE(rgb);
                ASSERT_EQ(rgb->width, width);
                // Allow for dithering; an unconverted pixel is far off.
                const uint8_t *first = rgb->data[0];
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        for (int i = 0; i < c.bytesPerPixel; ++i)
                            ASSERT_NEAR(rgb->data[0][y * rgb->linesize[0] + x * c.bytesPerPixel + i], first[i], 6)
                                << av_get_pix_fmt_name(c.source) << " to " << av_get_pix_fmt_name(c.target) << ", "
                                << width << "x" << height << ", pixel " << x << "," << y;
            }
        }
    }
}
