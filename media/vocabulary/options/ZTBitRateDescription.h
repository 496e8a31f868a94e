/*
 * Bit-rate option holding one value, bits per second, with its display text; stored under the key
 * className() returns.
 */
#pragma once

#include "ZTNumberListOf.h"

// A bit-rate option in bits per second.
class ZTBitRateDescription : public ZTNumberListOf<ZTBitRateDescription> {
public:
    static const char *className() { return "ZTBitRateDescription"; }

    ZTBitRateDescription() = default;
    ZTBitRateDescription(int64_t bitsPerSecond, const char *text) : ZTNumberListOf(text) { appendValue(bitsPerSecond); }
};
