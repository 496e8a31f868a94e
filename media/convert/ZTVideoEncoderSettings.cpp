/*
 * Computes encoder parameters from a preset's requested description, the source stream and the
 * codec's lists from ZTCodecLimits. Each function returns one value on its own, except
 * applyMpegSettings, which writes into a codec context and reads the bit_rate and framerate
 * already set there.
 */
#include "ZTVideoEncoderSettings.h"

#include "ZTBitRateDescription.h"
#include "ZTCodecLimits.h"
#include "ZTFrameRateDescription.h"
#include "ZTResolutionDescription.h"
#include "ZTVideoDescription.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {
constexpr int CodecMpeg2Video = 113;
constexpr int CodecMpeg1Video = 114;
}

bool ZTVideoEncoderSettings::size(const ZTVideoDescription &requested, const ZTVideoDescription &source, int *width,
                                  int *height)
{
    // Only two nonzero sides count as a request; with either side zero, the whole size is worked
    // out from the source.
    if (requested.width() != 0 && requested.height() != 0) {
        *width = requested.width();
        *height = requested.height();
        return true;
    }
    // With a sample aspect ratio, the width becomes the display width rounded down to even: 720 at
    // 16:15 gives 768.
    int64_t sourceWidth = source.width();
    const int num = source.sampleAspectRatioNum();
    const int den = source.sampleAspectRatioDen();
    // Square pixels at the display width, kept even for 4:2:0 pictures.
    if (num != 0 && den != 0)
        sourceWidth = static_cast<int64_t>(source.width()) * num / den / 2 * 2;
    const int64_t sourceHeight = source.height();

    ZTRef<ZTCodecMeta> meta = ZTCodecLimits::meta(requested.codec());
    // Entry 0 is "Auto"; the bounds are the first and the last real size.
    const int count = meta->resolutionCount();
    if (count < 2) {
        fputs("video size set err\n", stderr);
        return false;
    }
    // Each side is clamped on its own, so a source outside the list's bounds can come out with a
    // different aspect ratio.
    const ZTResolutionDescription *first = meta->resolutionAt(1);
    const ZTResolutionDescription *last = meta->resolutionAt(count - 1);
    *width = static_cast<int>(ZTCodecLimits::clamp(sourceWidth, first->valueAt(0), last->valueAt(0)));
    *height = static_cast<int>(ZTCodecLimits::clamp(sourceHeight, first->valueAt(1), last->valueAt(1)));
    return true;
}

AVRational ZTVideoEncoderSettings::timeBase(const AVCodec *encoder, const ZTVideoDescription &requested,
                                            int sourceRateNum, int sourceRateDen)
{
    if (requested.timeBaseNum() != 0)
        return AVRational{requested.timeBaseNum(), requested.timeBaseDen()};
    // A source rate of 30000/1001 gives the time base 1001/30000.
    const AVRational sourceTimeBase{sourceRateDen, sourceRateNum};
    if (encoder->supported_framerates) {
        for (const AVRational *rate = encoder->supported_framerates; rate->num != 0 && rate->den != 0; ++rate) {
            // Only an exact num and den match counts, so 60/2 does not match 30/1; entries whose
            // num equals den are skipped.
            if (rate->num == sourceRateNum && rate->den == sourceRateDen && rate->num != rate->den)
                return AVRational{rate->den, rate->num};
        }
    }
    const int codec = requested.codec();
    if (!encoder->supported_framerates || codec == CodecMpeg2Video || codec == CodecMpeg1Video)
        return sourceTimeBase;
    ZTRef<ZTCodecMeta> meta = ZTCodecLimits::meta(codec);
    const int count = meta->frameRateCount();
    if (count == 0)
        return sourceTimeBase;
    // With three or more entries the next-to-last one is taken, else the last; its two values
    // become the time base's num and den as they stand.
    const ZTFrameRateDescription *entry = meta->frameRateAt(count >= 3 ? count - 2 : count - 1);
    return AVRational{static_cast<int>(entry->valueAt(0)), static_cast<int>(entry->valueAt(1))};
}

int64_t ZTVideoEncoderSettings::bitRate(const ZTVideoDescription &requested, const char *sourceFormatName, int width,
                                        int height, AVRational frameRate)
{
    // DV sources carry far more detail per pixel than the estimate assumes.
    const int64_t factor = sourceFormatName && strncmp(sourceFormatName, "dv", 2) == 0 ? 2 : 1;
    // For example, a requested 2,000,000 gives 2,600,000, or 5,200,000 from a DV source.
    if (requested.bitRate() != 0)
        return factor * static_cast<int64_t>(static_cast<double>(requested.bitRate()) * 1.3);

    // For example, 1280x720 at 25/1 gives 1280*720*4*0.04*25 = 3,686,400; a zero frame-rate den
    // gives 0.
    double estimate = static_cast<double>(static_cast<int64_t>(height) * width * 4) * 0.04;
    estimate = frameRate.den != 0 ? estimate * frameRate.num / frameRate.den : 0.0;
    ZTRef<ZTCodecMeta> meta = ZTCodecLimits::meta(requested.codec());
    const int count = meta->bitRateCount();
    if (count == 0)
        return 0;
    int64_t chosen = 0;
    // A zero estimate takes the middle entry and a one-entry list takes that entry; otherwise
    // entry 0 is left out of the clamp range.
    if (estimate == 0.0)
        chosen = meta->bitRateAt(count / 2)->valueAt(0);
    else if (count < 2)
        chosen = meta->bitRateAt(count - 1)->valueAt(0);
    else
        chosen = ZTCodecLimits::clamp(static_cast<int64_t>(estimate), meta->bitRateAt(1)->valueAt(0),
                                      meta->bitRateAt(count - 1)->valueAt(0));
    return factor * chosen;
}

AVPixelFormat ZTVideoEncoderSettings::pixelFormat(const AVCodec *encoder, int fallback)
{
    if (!encoder->pix_fmts)
        return static_cast<AVPixelFormat>(fallback);
    // YUV420P wins wherever it appears in the list, which ends at AV_PIX_FMT_NONE.
    for (const AVPixelFormat *format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == AV_PIX_FMT_YUV420P)
            return AV_PIX_FMT_YUV420P;
    }
    return encoder->pix_fmts[0];
}

void ZTVideoEncoderSettings::applyMpegSettings(AVCodecContext *context)
{
    if (context->codec_id == AV_CODEC_ID_MPEG2VIDEO) {
        // bit_rate_tolerance is an int, so the 64-bit rate is capped at INT32_MAX; equal minimum
        // and maximum rates hold the rate constant.
        context->bit_rate_tolerance = static_cast<int>(std::min<int64_t>(context->bit_rate, INT32_MAX));
        context->rc_max_rate = context->bit_rate;
        context->rc_min_rate = context->bit_rate;
        context->max_b_frames = 2;
        context->profile = 4;
        context->level = 8;
        // The division is on integers: 30000/1001 gives 29 and so a GOP of 18, while 25 or a zero
        // den gives 15.
        const int rate = context->framerate.den != 0 ? context->framerate.num / context->framerate.den : 0;
        context->gop_size = rate > 25 ? 18 : 15;
    } else if (context->codec_id == AV_CODEC_ID_MPEG1VIDEO) {
        context->mb_decision = FF_MB_DECISION_RD;
    }
}
