/*
 * Channel option holding one value, an FFmpeg channel-layout mask, with its display text; stored
 * under the key className() returns.
 */
#pragma once

#include "ZTNumberListOf.h"

// A channel option: an FFmpeg channel-layout mask.
class ZTChannelDescription : public ZTNumberListOf<ZTChannelDescription> {
public:
    static const char *className() { return "ZTChannelDescription"; }

    ZTChannelDescription() = default;
    ZTChannelDescription(int64_t layoutMask, const char *text) : ZTNumberListOf(text) { appendValue(layoutMask); }
};
