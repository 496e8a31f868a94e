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

int64_t ZTTime::presentationTime(int64_t pts, int num, int den)
{
    if (num == 0 || den == 0)
        return 0;
    const float scaled = static_cast<float>(pts) * (static_cast<float>(num) / static_cast<float>(den)) * 1000000.0f;
    return truncateToInt64(scaled);
}

int64_t ZTTime::tickDuration(int num, int den)
{
    if (den == 0)
        return 0;
    const float scaled = 1000000.0f * (static_cast<float>(num) / static_cast<float>(den));
    return truncateToInt64(scaled);
}

int64_t ZTTime::sampleDuration(int samples, int sampleRate)
{
    if (sampleRate == 0)
        return 0;
    const float scaled = static_cast<float>(samples) / static_cast<float>(sampleRate) * 1000000.0f;
    return truncateToInt64(scaled);
}
