/*
 * Wraps decoded audio AVFrames with a description built from the frame. It can build blank blocks,
 * measure a block's length from its sample count and rate, and cut the samples before a given time
 * into a new block. Times come from ZTFrame::presentationTime, which uses the description's time
 * base.
 */
#include "ZTAudioFrame.h"

#include "ZTAVPointers.h"
#include "ZTAudioDescription.h"
#include "ZTFrameDescription.h"
#include "ZTTime.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

ZTAudioFrame::ZTAudioFrame(AVFrame *frame, const AVRational *timeBase)
    : ZTFrame(frame, timeBase, new ZTAudioDescription(frame, timeBase))
{
}

ZTAudioFrame::ZTAudioFrame(int sampleRate, int sampleFormat, int samples, int channels, int32_t pts)
    : ZTAudioFrame(allocateFrame(sampleRate, sampleFormat, samples, channels, pts), nullptr)
{
}

AVFrame *ZTAudioFrame::allocateFrame(int sampleRate, int sampleFormat, int samples, int channels, int32_t pts)
{
    ZTAVFramePtr frame(av_frame_alloc());
    frame->sample_rate = sampleRate;
    frame->format = sampleFormat;
    frame->nb_samples = samples;
    frame->pts = pts;
    av_channel_layout_default(&frame->ch_layout, channels);
    // With zero samples or channels no buffer is requested; if allocation fails, nb_samples drops
    // to 0 so the frame claims no samples and fillSilence does nothing.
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
    // Truncated to whole microseconds; a zero rate gives 0.
    return ZTTime::sampleDuration(audio->samples(), audio->sampleRate());
}

int64_t ZTAudioFrame::endTime() const
{
    return presentationTime() + duration();
}

ZTAudioFrame *ZTAudioFrame::cutBefore(int64_t timeUs)
{
    const AVFrame *frame = avFrame();
    const int64_t start = presentationTime();
    // Nothing to cut: the caller gets a new reference to this block, balancing the release it owes
    // on any result.
    if (!frame || start >= timeUs) {
        retain();
        return this;
    }
    const int rate = frame->sample_rate;
    if (rate <= 0 || frame->nb_samples <= 0)
        return nullptr;
    // Samples before timeUs go; the first one kept is the first at or after it.
    const int64_t cut = static_cast<int64_t>((static_cast<__int128>(timeUs - start) * rate + ZTTime::UnitsPerSecond - 1)
                                             / ZTTime::UnitsPerSecond);
    // cut is rounded up: at 48000 Hz with timeUs 10 µs after the start, 10 x 48000 / 1e6 = 0.48
    // gives cut 1, so sample 0 goes and sample 1 (about 20.8 µs) is the first kept. A cut reaching
    // nb_samples means the whole block lies before timeUs.
    if (cut >= frame->nb_samples)
        return nullptr;
    const int kept = frame->nb_samples - static_cast<int>(cut);
    ZTAVFramePtr part(av_frame_alloc());
    if (!part)
        return nullptr;
    part->format = frame->format;
    part->sample_rate = rate;
    part->nb_samples = kept;
    // Copying the properties also copies pts, which is then moved forward below.
    if (av_channel_layout_copy(&part->ch_layout, &frame->ch_layout) < 0 || av_frame_get_buffer(part.get(), 0) < 0
        || av_frame_copy_props(part.get(), frame) < 0)
        return nullptr;
    av_samples_copy(part->extended_data, frame->extended_data, 0, static_cast<int>(cut), kept,
                    frame->ch_layout.nb_channels, static_cast<AVSampleFormat>(frame->format));
    const ZTFrameDescription *own = description();
    const AVRational timeBase{own->timeBaseNum(), own->timeBaseDen()};
    // The old pts plus cut samples rescaled from 1/rate into the time base: cut 480 at 48000 Hz in
    // 1/90000 adds 900 ticks. Without a usable time base the copied pts stays.
    if (timeBase.num > 0 && timeBase.den > 0)
        part->pts = frame->pts + av_rescale_q(cut, AVRational{1, rate}, timeBase);
    auto *result = new ZTAudioFrame(part.release(), streamTimeBase());
    // A block built from parameters has no stream time base, so the new description would be 0/0;
    // the time base set on this block is copied over instead.
    if (!streamTimeBase())
        result->setTimeBase(timeBase.num, timeBase.den);
    return result;
}
