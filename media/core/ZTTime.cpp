#include "ZTTime.h"

#include <cmath>
#include <limits>

int64_t ZTTime::truncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    const double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

namespace {
// value x multiplier / divisor truncated toward zero, saturated to int64.
int64_t scaled(int64_t value, int64_t multiplier, int64_t divisor)
{
    if (divisor == 0)
        return 0;
    const __int128 result = static_cast<__int128>(value) * multiplier / divisor;
    if (result > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (result < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(result);
}
}

int64_t ZTTime::presentationTime(int64_t pts, int num, int den)
{
    if (num == 0 || den == 0)
        return 0;
    return scaled(pts, static_cast<int64_t>(num) * UnitsPerSecond, den);
}

int64_t ZTTime::toTicks(int64_t timeUs, int num, int den)
{
    if (num <= 0 || den <= 0)
        return 0;
    // A tick p reads as trunc(p x num x 10^6 / den) microseconds.
    const __int128 perTick = static_cast<__int128>(num) * UnitsPerSecond;
    __int128 ticks = 0;
    if (timeUs >= 0) {
        // The last p with p x perTick / den < timeUs + 1.
        const __int128 bound = (static_cast<__int128>(timeUs) + 1) * den;
        ticks = (bound + perTick - 1) / perTick - 1;
    } else {
        // Below zero the time is rounded up: the last p with p x perTick / den <= timeUs.
        const __int128 bound = static_cast<__int128>(timeUs) * den;
        ticks = bound / perTick;
        if (bound % perTick != 0)
            --ticks;
    }
    if (ticks > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (ticks < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(ticks);
}

int64_t ZTTime::tickDuration(int num, int den)
{
    return scaled(UnitsPerSecond, num, den);
}

int64_t ZTTime::sampleDuration(int samples, int sampleRate)
{
    return scaled(samples, UnitsPerSecond, sampleRate);
}
