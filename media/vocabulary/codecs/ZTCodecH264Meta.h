#pragma once

#include "ZTCodecMeta.h"

// H.264: the full video option family that the other video codecs cut their lists from.
class ZTCodecH264Meta : public ZTCodecMeta {
public:
    explicit ZTCodecH264Meta(int codec);
};
