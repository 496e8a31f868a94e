#pragma once

#include "ZTCodecCatalog.h"
#include "ZTCodecMeta.h"
#include "ZTRef.h"

#include <algorithm>
#include <cstdint>

// The codec catalogue's option lists as limits for values derived from a
// source: entry 0 ("Auto") is never a bound.
class ZTCodecLimits {
public:
    static ZTRef<ZTCodecMeta> meta(int codec) { return ZTRef<ZTCodecMeta>::adopt(createCodecMeta(codec)); }
    static int64_t clamp(int64_t value, int64_t low, int64_t high) { return std::max(low, std::min(value, high)); }
};
