#pragma once

#include "ZTRef.h"
#include "ZTSubtitleFrame.h"

#include <cstdint>
#include <vector>

// What one bitmap subtitle event shows: positioned RGBA pictures on the
// subtitle canvas, from startUs until endUs (microseconds on the container's
// time line). A cue without an end lasts until the next cue begins; a cue
// without pictures clears the screen.
struct ZTSubtitleCue {
    static constexpr int64_t NoEnd = INT64_MAX;

    // Filled by the scan that finds it; then shared between threads as const
    // and only read.
    int64_t startUs = 0;
    int64_t endUs = NoEnd;
    std::vector<ZTRef<ZTSubtitleFrame>> pictures;
};
