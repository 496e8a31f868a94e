#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

struct AVCodec;
struct AVCodecContext;
class ZTVideoDescription;

// The parameter decisions for a video encoder: picture size, frame rate,
// bit rate and pixel format from a preset's description, the source's
// stream and the codec's option lists.
class ZTVideoEncoderSettings {
public:
    // The requested size, or for "Auto" (a zero side) the source's display
    // size clamped side by side into the codec's resolution list. False when
    // the codec lists no sizes to clamp into.
    static bool size(const ZTVideoDescription &requested, const ZTVideoDescription &source, int *width, int *height);
    // The time base of the output (the frame rate is its reciprocal): the
    // requested rate, else the source's when the encoder can take it, else
    // one from the codec's frame-rate list.
    static AVRational timeBase(const AVCodec *encoder, const ZTVideoDescription &requested, int sourceRateNum,
                               int sourceRateDen);
    // The requested bit rate with some headroom, or an estimate from the
    // picture size and frame rate clamped into the codec's bit-rate list.
    // Doubled for DV sources (formatName starting with "dv").
    static int64_t bitRate(const ZTVideoDescription &requested, const char *sourceFormatName, int width, int height,
                           AVRational frameRate);
    // YUV 4:2:0 when the encoder takes it, else its first format; the
    // fallback when it lists none.
    static AVPixelFormat pixelFormat(const AVCodec *encoder, int fallback);
    // Fixed rate control and GOP settings of the MPEG-1/2 encoders.
    static void applyMpegSettings(AVCodecContext *context);
};
