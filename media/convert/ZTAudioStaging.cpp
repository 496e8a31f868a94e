/*
 * Keeps one AVFrame sized to the encoder's frame_size, made on the first push, and fills it with
 * incoming samples. push emits the frame each time it is full, stamping it with a running sample
 * count that starts at the first frame's pts, and keeps any leftover samples staged. takeRemainder
 * hands out the partial block at the end. The emitted frame is the same object every time, so emit
 * must be done with it before push goes on.
 */
#include "ZTAudioStaging.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

ZTAudioStaging::ZTAudioStaging() : m_blockSize(0), m_staged(0), m_nextPts(0), m_hasNextPts(false)
{
}

ZTAudioStaging::~ZTAudioStaging() = default;

bool ZTAudioStaging::allocate(const AVCodecContext *encoder)
{
    // A failed allocation drops the frame, so the next push tries again.
    m_frame.reset(av_frame_alloc());
    if (m_frame) {
        m_frame->format = encoder->sample_fmt;
        m_blockSize = encoder->frame_size;
        m_frame->nb_samples = m_blockSize;
        m_frame->sample_rate = encoder->sample_rate;
        if (av_channel_layout_copy(&m_frame->ch_layout, &encoder->ch_layout) == 0
            && av_frame_get_buffer(m_frame.get(), 0) == 0)
            return true;
    }
    printf("Could not allocate audio data.\n");
    m_frame.reset();
    return false;
}

bool ZTAudioStaging::append(const AVFrame *frame, int offset, int count)
{
    // The encoder may still hold a reference to the block sent last; a new
    // buffer must again have room for a whole block.
    m_frame->nb_samples = m_blockSize;
    if (av_frame_make_writable(m_frame.get()) < 0)
        return false;
    av_samples_copy(m_frame->extended_data, frame->extended_data, m_staged, offset, count,
                    m_frame->ch_layout.nb_channels, static_cast<AVSampleFormat>(m_frame->format));
    m_staged += count;
    return true;
}

void ZTAudioStaging::push(const AVCodecContext *encoder, const AVFrame *frame, const Emit &emit)
{
    if (encoder->frame_size <= 0 || frame->nb_samples <= 0 || (!m_frame && !allocate(encoder)))
        return;
    const int size = m_blockSize;
    if (!m_hasNextPts) {
        m_nextPts = frame->pts == AV_NOPTS_VALUE ? 0 : frame->pts;
        m_hasNextPts = true;
    }
    int offset = 0;
    int left = frame->nb_samples;
    // E.g. blocks of 1024 with 1000 staged and 100 arriving: 24 complete a block, which is emitted
    // at m_nextPts, and the other 76 stay staged.
    while (m_staged + left >= size) {
        const int take = size - m_staged;
        if (!append(frame, offset, take))
            return;
        m_frame->nb_samples = size;
        m_frame->pts = m_nextPts;
        m_nextPts += size;
        m_staged = 0;
        offset += take;
        left -= take;
        emit(m_frame.get());
    }
    if (left > 0)
        append(frame, offset, left);
}

// The stamp advances by the remainder, so samples pushed afterwards continue the same timeline.
AVFrame *ZTAudioStaging::takeRemainder()
{
    if (!m_frame || m_staged == 0)
        return nullptr;
    m_frame->nb_samples = m_staged;
    m_frame->pts = m_nextPts;
    m_nextPts += m_staged;
    m_staged = 0;
    return m_frame.get();
}
