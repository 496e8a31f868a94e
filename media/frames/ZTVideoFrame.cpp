#include "ZTVideoFrame.h"

#include "ZTAVPointers.h"
#include "ZTTime.h"
#include "ZTVideoDescription.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/macros.h>
#include <libswscale/swscale.h>
}

ZTVideoFrame::ZTVideoFrame(AVFrame *frame, const AVRational *timeBase)
    : ZTFrame(frame, timeBase, new ZTVideoDescription(frame, timeBase))
{
}

ZTVideoFrame::ZTVideoFrame(const ZTVideoFrame &other)
    // A new reference to the same buffers; the picture is never written
    // through either frame, so no data copy is needed.
    : ZTFrame(av_frame_clone(other.avFrame()), nullptr, new ZTVideoDescription(*other.videoDescription())),
      m_orientation(other.m_orientation)
{
}

ZTVideoDescription *ZTVideoFrame::videoDescription() const
{
    return static_cast<ZTVideoDescription *>(description());
}

int64_t ZTVideoFrame::duration() const
{
    return ZTTime::tickDuration(description()->timeBaseNum(), description()->timeBaseDen());
}

AVFrame *ZTVideoFrame::convertedCopy(const AVFrame *source, int pixelFormat)
{
    if (!source || source->width <= 0 || source->height <= 0 || source->format < 0)
        return nullptr;
    ZTSwsContextPtr scaler(sws_getContext(source->width, source->height, static_cast<AVPixelFormat>(source->format),
                                          source->width, source->height, static_cast<AVPixelFormat>(pixelFormat),
                                          SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler)
        return nullptr;
    ZTAVFramePtr converted(av_frame_alloc());
    if (!converted)
        return nullptr;
    converted->format = pixelFormat;
    // FFmpeg's fast YUV-to-RGB converters write blocks of 8 pixels and skip
    // the last block of a row whose line is too short for it, leaving those
    // pixels unwritten; lines with room for whole blocks get every pixel.
    converted->width = FFALIGN(source->width, 8);
    converted->height = source->height;
    if (av_frame_get_buffer(converted.get(), 16) < 0)
        return nullptr;
    converted->width = source->width;
    if (sws_scale(scaler.get(), source->data, source->linesize, 0, source->height, converted->data, converted->linesize)
        <= 0)
        return nullptr;
    converted->pts = source->pts;
    converted->sample_aspect_ratio = source->sample_aspect_ratio;
    return converted.release();
}

int ZTVideoFrame::convertTo(int pixelFormat)
{
    AVFrame *converted = convertedCopy(avFrame(), pixelFormat);
    if (!converted)
        return -1;
    replaceFrame(converted);
    description()->setFormat(pixelFormat);
    return 0;
}
