#pragma once

#include "ZTNumberListOf.h"

// A picture size option: width and height in pixels.
class ZTResolutionDescription : public ZTNumberListOf<ZTResolutionDescription> {
public:
    static const char *className() { return "ZTResolutionDescription"; }

    ZTResolutionDescription() = default;
    ZTResolutionDescription(int64_t width, int64_t height, const char *text) : ZTNumberListOf(text)
    {
        appendValue(width);
        appendValue(height);
    }
};
