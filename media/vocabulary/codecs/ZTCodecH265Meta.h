#pragma once

#include "ZTCodecH264Meta.h"

// HEVC: the same options as H.264.
class ZTCodecH265Meta : public ZTCodecH264Meta {
public:
    explicit ZTCodecH265Meta(int codec) : ZTCodecH264Meta(codec) {}
};
