/*
 * Steady-clock microseconds; only differences count, since setTime anchors media time to a
 * reading.
 */
#include "ZTReferenceTimeManagerQT.h"

#include <chrono>

int64_t ZTReferenceTimeManagerQT::currentTime()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
