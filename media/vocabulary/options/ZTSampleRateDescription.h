/*
 * Sample-rate option holding one value, samples per second, with its display text; the key
 * className() returns names its stored entries.
 */
#pragma once

#include "ZTNumberListOf.h"

// A sample-rate option in samples per second.
class ZTSampleRateDescription : public ZTNumberListOf<ZTSampleRateDescription> {
public:
    static const char *className() { return "ZTSampleRateDescription"; }

    ZTSampleRateDescription() = default;
    ZTSampleRateDescription(int64_t samplesPerSecond, const char *text) : ZTNumberListOf(text)
    {
        appendValue(samplesPerSecond);
    }
};
