#pragma once

#include "ZTCodecMeta.h"

// VP8: sizes up to UHD, with the MPEG-4 frame rates in a 1000-based time base.
class ZTCodecVP8Meta : public ZTCodecMeta {
public:
    explicit ZTCodecVP8Meta(int codec);
};
