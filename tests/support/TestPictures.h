#pragma once

// Pictures made in memory for the suites that link the media framework
// (which brings the FFmpeg headers and libraries).

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

// An empty planar 4:2:0 picture with buffers, or null when FFmpeg cannot
// make one (the test then fails). The caller frees it.
inline AVFrame *allocateYuv420Picture(int width, int height, int sarNum = 0, int sarDen = 1)
{
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    frame->sample_aspect_ratio = AVRational{sarNum, sarDen};
    const int result = av_frame_get_buffer(frame, 0);
    EXPECT_EQ(result, 0);
    if (result != 0)
        av_frame_free(&frame);
    return frame;
}
