/*
 * Converts a decoded audio frame into one buffer of bytes in a target description. By default the
 * target is signed 16-bit at the device rate and channel count, set in the constructor. convert
 * copies the frame directly when the source and target descriptions match. Otherwise it pushes the
 * frame through a resampling graph that persists across calls; the graph is rebuilt only when its
 * source or target stops matching, and reset drops it. Returned buffers come from av_malloc or
 * av_realloc and are released with freeBuffer.
 */
#include "ZTAudioFrameToolQT.h"

#include "ZTAudioDescription.h"
#include "ZTAudioFrame.h"
#include "ZTRef.h"
#include "ZTResampleFilterGraph.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

ZTAudioFrameToolQT::ZTAudioFrameToolQT() : m_target(ZTRef<ZTAudioDescription>::adopt(new ZTAudioDescription))
{
    m_target->setFormat(AV_SAMPLE_FMT_S16);
    m_target->setSampleRate(DeviceSampleRate);
    m_target->setChannels(DeviceChannels);
}

ZTAudioFrameToolQT::~ZTAudioFrameToolQT() = default;

void ZTAudioFrameToolQT::freeBuffer(uint8_t *buffer)
{
    av_free(buffer);
}

uint8_t *ZTAudioFrameToolQT::convert(ZTAudioFrame *frame, int *sizeOut, ZTAudioDescription *target)
{
    *sizeOut = 0;
    if (!frame || !frame->avFrame())
        return nullptr;
    if (!target)
        target = m_target.get();
    // This is multiplied by nb_samples to get byte counts; zero or less leaves nothing to size.
    const int bytesPerFrame = target->bytesPerSample();
    if (bytesPerFrame <= 0)
        return nullptr;
    if (frame->audioDescription()->isEqual(*target))
        return copyFrame(frame, bytesPerFrame, sizeOut);
    return resample(frame, target, bytesPerFrame, sizeOut);
}

uint8_t *ZTAudioFrameToolQT::copyFrame(ZTAudioFrame *frame, int bytesPerFrame, int *sizeOut)
{
    const AVFrame *samples = frame->avFrame();
    const int64_t size = static_cast<int64_t>(bytesPerFrame) * samples->nb_samples;
    // The size must fit in int for *sizeOut. For example, 4 × 1024 samples gives 4096 bytes, all
    // copied from data[0].
    if (size <= 0 || !samples->data[0] || size > INT32_MAX)
        return nullptr;
    auto *buffer = static_cast<uint8_t *>(av_malloc(static_cast<size_t>(size)));
    if (!buffer)
        return nullptr;
    memcpy(buffer, samples->data[0], static_cast<size_t>(size));
    *sizeOut = static_cast<int>(size);
    return buffer;
}

uint8_t *ZTAudioFrameToolQT::resample(ZTAudioFrame *frame, ZTAudioDescription *target, int bytesPerFrame, int *sizeOut)
{
    const ZTAudioDescription *source = frame->audioDescription();
    if (m_resampler && !m_resampler->matches(source, target))
        m_resampler.reset();
    if (!m_resampler)
        m_resampler = ZTRef<ZTResampleFilterGraph>::adopt(new ZTResampleFilterGraph(source, target));
    // If the push fails, the result is null and *sizeOut stays 0.
    if (!m_resampler->push(frame))
        return nullptr;

    uint8_t *buffer = nullptr;
    int64_t size = 0;
    // Drains every output frame available now and appends it to the buffer. The loop stops early
    // at the int limit or when a realloc fails, keeping what it has already gathered.
    for (;;) {
        auto converted = ZTRef<ZTFrame>::adopt(m_resampler->pull());
        if (!converted)
            break;
        const AVFrame *samples = converted->avFrame();
        const int64_t bytes = samples ? static_cast<int64_t>(bytesPerFrame) * samples->nb_samples : 0;
        if (bytes <= 0 || !samples->data[0])
            continue;
        if (size + bytes > INT32_MAX)
            break;
        auto *grown = static_cast<uint8_t *>(av_realloc(buffer, static_cast<size_t>(size + bytes)));
        if (!grown)
            break;
        buffer = grown;
        memcpy(buffer + size, samples->data[0], static_cast<size_t>(bytes));
        size += bytes;
    }
    // The resampler may hold samples back without producing any output yet; that case returns
    // null.
    if (size == 0) {
        av_free(buffer);
        return nullptr;
    }
    *sizeOut = static_cast<int>(size);
    return buffer;
}

void ZTAudioFrameToolQT::reset()
{
    m_resampler.reset();
}
