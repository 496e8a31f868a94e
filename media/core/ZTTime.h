#pragma once

#include <cstdint>

// Framework time: 64-bit microseconds. These conversions use single-precision
// arithmetic with truncation, which is what every stage paces and stamps with,
// so they must stay identical everywhere.
class ZTTime {
public:
    static constexpr int64_t UnitsPerSecond = 1000000;

    // pts x (num / den) x 1,000,000; 0 when the time base has a zero part.
    static int64_t presentationTime(int64_t pts, int num, int den);
    // (num / den) x 1,000,000: the length of one tick of a time base.
    static int64_t tickDuration(int num, int den);
    // samples / sampleRate x 1,000,000; 0 for a zero rate.
    static int64_t sampleDuration(int samples, int sampleRate);
    // Truncates toward zero; NaN gives 0 and values beyond int64 saturate,
    // so a broken time stamp can never turn into undefined behaviour.
    static int64_t truncateToInt64(double value);
};
