#include "ZTAudioLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// sample x factor truncated toward zero, clamped to the 16-bit range; the
// range test comes first so that no out-of-range value is ever converted.
int16_t scaledSample(int16_t sample, double factor)
{
    const double scaled = sample * factor;
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32768.0)
        return -32768;
    if (scaled != scaled)
        return 0;
    return static_cast<int16_t>(scaled);
}

int16_t sampleAt(const uint8_t *bytes, size_t index)
{
    int16_t sample;
    memcpy(&sample, bytes + index * sizeof sample, sizeof sample);
    return sample;
}

void setSampleAt(uint8_t *bytes, size_t index, int16_t sample)
{
    memcpy(bytes + index * sizeof sample, &sample, sizeof sample);
}

// The reduction that brings a frame this loud down to the ceiling.
double limitFor(double loudest)
{
    return loudest > ZTAudioLimiter::Ceiling ? ZTAudioLimiter::Ceiling / loudest : 1.0;
}

} // namespace

ZTAudioLimiter::ZTAudioLimiter(int sampleRate, int channels)
    : m_channels(static_cast<size_t>(std::max(channels, 1))),
      m_delayFrames(std::max<size_t>(1, static_cast<size_t>(LookAheadMs * std::max(sampleRate, 1) / 1000.0))),
      m_delayed(m_delayFrames * m_channels, 0),
      m_limits(m_delayFrames, 1.0),
      m_next(0),
      // Within the look-ahead the gain goes 99 % of the way down.
      m_attackStep(1.0 - std::exp(-5.0 / static_cast<double>(m_delayFrames))),
      m_releaseStep(1.0 - std::exp(-1000.0 / (ReleaseMs * std::max(sampleRate, 1)))),
      m_reduction(1.0)
{
}

void ZTAudioLimiter::clear()
{
    std::fill(m_delayed.begin(), m_delayed.end(), int16_t(0));
    std::fill(m_limits.begin(), m_limits.end(), 1.0);
    m_next = 0;
    m_reduction = 1.0;
}

void ZTAudioLimiter::process(uint8_t *bytes, size_t byteCount, float gain)
{
    const double factor = std::isnan(gain) ? 0.0 : std::min<double>(gain, 1e6);
    const size_t frameCount = byteCount / sizeof(int16_t) / m_channels;
    for (size_t frame = 0; frame < frameCount; ++frame) {
        const size_t first = frame * m_channels;
        // The frame that comes in takes the place of the one that goes out.
        int incomingPeak = 0;
        int outgoingPeak = 0;
        for (size_t c = 0; c < m_channels; ++c) {
            const int16_t incoming = sampleAt(bytes, first + c);
            const int16_t outgoing = m_delayed[m_next * m_channels + c];
            incomingPeak = std::max(incomingPeak, std::abs(static_cast<int>(incoming)));
            outgoingPeak = std::max(outgoingPeak, std::abs(static_cast<int>(outgoing)));
            setSampleAt(bytes, first + c, outgoing);
            m_delayed[m_next * m_channels + c] = incoming;
        }
        m_limits[m_next] = limitFor(incomingPeak * factor);
        m_next = (m_next + 1) % m_delayFrames;

        if (!(factor > 1.0)) {
            m_reduction = 1.0;
            for (size_t c = 0; c < m_channels; ++c)
                setSampleAt(bytes, first + c, scaledSample(sampleAt(bytes, first + c), factor));
            continue;
        }
        // Down toward the lowest limit any waiting frame needs, early
        // enough to get there; back up slowly once none needs it.
        const double target = *std::min_element(m_limits.cbegin(), m_limits.cend());
        m_reduction += (target - m_reduction) * (target < m_reduction ? m_attackStep : m_releaseStep);
        // Measured with the gain of now, which may have changed since the
        // frame came in: this is what keeps every sample below the ceiling.
        const double applied = factor * std::min(m_reduction, limitFor(outgoingPeak * factor));
        for (size_t c = 0; c < m_channels; ++c)
            setSampleAt(bytes, first + c, static_cast<int16_t>(sampleAt(bytes, first + c) * applied));
    }
}
