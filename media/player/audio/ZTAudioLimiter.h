#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Applies the volume to interleaved signed 16-bit samples in native byte
// order (the audio device's format), in place. Gains up to 1 only scale
// (truncating toward zero). Above 1 the samples go through a look-ahead
// peak limiter: the gain is lowered smoothly ahead of a crest that would
// pass Ceiling and recovers over ReleaseMs, and a frame that would still
// pass it is held exactly at it. No sample ever passes Ceiling, and crests
// stay round instead of being cut flat as a plain clamp cuts them.
//
// The look-ahead delays everything by LookAheadMs (the samples wait in the
// limiter), at every gain, so that changing the volume never jumps.
class ZTAudioLimiter {
public:
    // About -0.3 dBFS: a little headroom below full scale.
    static constexpr double Ceiling = 31650.0;
    static constexpr double LookAheadMs = 1.5;
    static constexpr double ReleaseMs = 150.0;

    ZTAudioLimiter(int sampleRate, int channels);

    // A gain that is not a number plays silence.
    void process(uint8_t *bytes, size_t byteCount, float gain);
    // Forgets the waiting frames (a seek: they belong to the old place).
    void clear();
    // Sample frames the output lags behind the input.
    size_t delayFrames() const { return m_delayFrames; }

private:
    // Used on one thread at a time: the caller's.
    size_t m_channels;
    size_t m_delayFrames;
    // The waiting frames and, per frame, the gain that keeps it below the
    // ceiling; a ring, m_next is the oldest.
    std::vector<int16_t> m_delayed;
    std::vector<double> m_limits;
    size_t m_next;
    double m_attackStep;
    double m_releaseStep;
    double m_reduction;
};
