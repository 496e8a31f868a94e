#pragma once

#include "ZTCodecVP8Meta.h"

// VP9: the same options as VP8.
class ZTCodecVP9Meta : public ZTCodecVP8Meta {
public:
    explicit ZTCodecVP9Meta(int codec) : ZTCodecVP8Meta(codec) {}
};
