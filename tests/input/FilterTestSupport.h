#pragma once

// Helpers of the filter-graph tests: pictures and audio made in memory,
// pictures decoded from fixture clips, FFmpeg log capture.

#include "ZTAVPointers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

namespace filtertest {

struct Rect {
    int x, y, width, height;
};

// A yuv420p picture of one luma level with an optional brighter block.
inline AVFrame *makePicture(int width, int height, uint8_t background, Rect block = {0, 0, 0, 0},
                            uint8_t blockLuma = 235, int64_t pts = 0)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    frame->pts = pts;
    EXPECT_GE(av_frame_get_buffer(frame, 0), 0);
    for (int y = 0; y < height; ++y)
        memset(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], background, width);
    for (int plane = 1; plane < 3; ++plane)
        memset(frame->data[plane], 128, static_cast<size_t>(frame->linesize[plane]) * ((height + 1) / 2));
    for (int y = block.y; y < block.y + block.height; ++y)
        memset(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0] + block.x, blockLuma, block.width);
    return frame;
}

inline int lumaAt(const AVFrame *frame, int x, int y)
{
    return frame->data[0][static_cast<ptrdiff_t>(y) * frame->linesize[0] + x];
}

// Mono planar float audio: a ramp, so every block differs.
inline AVFrame *makeMonoBlock(int sampleRate, int samples, int64_t pts)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = sampleRate;
    frame->nb_samples = samples;
    frame->pts = pts;
    av_channel_layout_default(&frame->ch_layout, 1);
    EXPECT_GE(av_frame_get_buffer(frame, 0), 0);
    auto *data = reinterpret_cast<float *>(frame->data[0]);
    for (int i = 0; i < samples; ++i)
        data[i] = static_cast<float>((pts + i) % 100) / 200.0f;
    return frame;
}

// A deep copy, so that filters writing into the picture leave the original.
inline AVFrame *deepCopy(const AVFrame *source)
{
    AVFrame *copy = av_frame_alloc();
    copy->format = source->format;
    copy->width = source->width;
    copy->height = source->height;
    EXPECT_GE(av_frame_get_buffer(copy, 0), 0);
    EXPECT_GE(av_frame_copy(copy, source), 0);
    EXPECT_GE(av_frame_copy_props(copy, source), 0);
    return copy;
}

struct DecodedVideo {
    std::vector<ZTAVFramePtr> pictures;
    AVRational timeBase{0, 1};
};

// The first pictures of the first video stream of a clip.
DecodedVideo decodeVideo(const std::string &path, int count);

// Collects FFmpeg's log lines of error level or worse while it lives.
class FFmpegErrorLog {
public:
    FFmpegErrorLog()
    {
        lines().clear();
        av_log_set_callback(&collect);
    }
    ~FFmpegErrorLog() { av_log_set_callback(av_log_default_callback); }

    // The lines logged at exactly this level.
    static std::vector<std::string> at(int level)
    {
        std::vector<std::string> found;
        for (const auto &entry : lines())
            if (entry.first == level)
                found.push_back(entry.second);
        return found;
    }

private:
    static std::vector<std::pair<int, std::string>> &lines()
    {
        static std::vector<std::pair<int, std::string>> collected;
        return collected;
    }
    static void collect(void *, int level, const char *format, va_list arguments)
    {
        if (level > AV_LOG_ERROR)
            return;
        char line[1024];
        vsnprintf(line, sizeof line, format, arguments);
        lines().emplace_back(level, line);
    }
};

} // namespace filtertest
