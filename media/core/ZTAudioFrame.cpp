/*
 * Wraps FFmpeg audio frames, either adopting a decoded frame or allocating a new one with its own
 * sample buffers; the description is built from the frame itself.
 */
#include "ZTAudioFrame.h"

#include "ZTAVPointers.h"
#include "ZTAudioDescription.h"
#include "ZTTime.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

ZTAudioFrame::ZTAudioFrame(AVFrame *frame, const AVRational *timeBase)
    : ZTFrame(frame, timeBase, new ZTAudioDescription(frame, timeBase))
{
}

// Delegates to the adopting constructor with a null time base, so the frame made below passes to
// the base class.
ZTAudioFrame::ZTAudioFrame(int sampleRate, int sampleFormat, int samples, int channels, int32_t pts)
    : ZTAudioFrame(allocateFrame(sampleRate, sampleFormat, samples, channels, pts), nullptr)
{
}

AVFrame *ZTAudioFrame::allocateFrame(int sampleRate, int sampleFormat, int samples, int channels, int32_t pts)
{
    // The owning pointer frees the frame on any early exit; release hands it to the caller.
    ZTAVFramePtr frame(av_frame_alloc());
    frame->sample_rate = sampleRate;
    frame->format = sampleFormat;
    frame->nb_samples = samples;
    frame->pts = pts;
    av_channel_layout_default(&frame->ch_layout, channels);
    // When the buffers cannot be had, nb_samples drops to 0, so the frame claims no samples it
    // lacks memory for and fillSilence skips it.
    if (samples > 0 && channels > 0 && av_frame_get_buffer(frame.get(), 0) < 0)
        frame->nb_samples = 0;
    return frame.release();
}

ZTAudioDescription *ZTAudioFrame::audioDescription() const
{
    return static_cast<ZTAudioDescription *>(description());
}

void ZTAudioFrame::fillSilence()
{
    AVFrame *frame = avFrame();
    if (!frame || !frame->extended_data || frame->nb_samples <= 0)
        return;
    av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, frame->ch_layout.nb_channels,
                           static_cast<AVSampleFormat>(frame->format));
}

int64_t ZTAudioFrame::duration() const
{
    const ZTAudioDescription *audio = audioDescription();
    // Computed from the description's sample count and rate, not read from the AVFrame.
    return ZTTime::sampleDuration(audio->samples(), audio->sampleRate());
}
