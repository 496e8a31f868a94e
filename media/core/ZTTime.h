#pragma once

#include <cstdint>

// Framework time: 64-bit microseconds. The conversions are exact rational
// arithmetic truncated toward zero: single precision would lose up to
// milliseconds in long files, and exact seeks and frame steps compare
// pictures one tick apart.
class ZTTime {
public:
    static constexpr int64_t UnitsPerSecond = 1000000;

    // pts x (num / den) x 1,000,000; 0 when the time base has a zero part.
    static int64_t presentationTime(int64_t pts, int num, int den);
    // The inverse: the last tick whose time, as presentationTime() gives it,
    // is at or before timeUs (so a time read off a frame leads back to that
    // frame's tick). 0 for a zero part.
    static int64_t toTicks(int64_t timeUs, int num, int den);
    // (num / den) x 1,000,000: the length of one tick of a time base.
    static int64_t tickDuration(int num, int den);
    // samples / sampleRate x 1,000,000; 0 for a zero rate.
    static int64_t sampleDuration(int samples, int sampleRate);
    // Truncates toward zero; NaN gives 0 and values beyond int64 saturate,
    // so a broken time stamp can never turn into undefined behaviour.
    static int64_t truncateToInt64(double value);
};
