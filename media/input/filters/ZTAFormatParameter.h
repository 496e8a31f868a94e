#pragma once

#include "ZTFilterParameter.h"

#include <cstdint>

// Converts audio to a sample format, channel layout (FFmpeg mask) and rate;
// FFmpeg inserts the resampler this needs.
class ZTAFormatParameter : public ZTFilterParameter {
public:
    static constexpr int LayoutTextSize = 512;

    ZTAFormatParameter(int sampleFormat, int sampleRate, uint64_t channelLayout);

    const char *description() override;

    int sampleFormat() const { return m_sampleFormat; }
    int sampleRate() const { return m_sampleRate; }
    uint64_t channelLayout() const { return m_channelLayout; }

private:
    // Set in the constructor, never changed.
    int m_sampleFormat;
    int m_sampleRate;
    uint64_t m_channelLayout;
};
