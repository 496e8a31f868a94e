#pragma once

#include "ZTNumberListOf.h"

// A frame-rate option, stored as a time base: value 0 is the time-base numerator (the frame-rate denominator), value 1 the denominator.
class ZTFrameRateDescription : public ZTNumberListOf<ZTFrameRateDescription> {
public:
    static const char *className() { return "ZTFrameRateDescription"; }

    ZTFrameRateDescription() = default;
    ZTFrameRateDescription(int64_t timeBaseNum, int64_t timeBaseDen, const char *text) : ZTNumberListOf(text)
    {
        appendValue(timeBaseNum);
        appendValue(timeBaseDen);
    }
};
