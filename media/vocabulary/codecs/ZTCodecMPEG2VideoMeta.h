#pragma once

#include "ZTCodecMeta.h"

// MPEG-2 video: broadcast frame rates and bit rates.
class ZTCodecMPEG2VideoMeta : public ZTCodecMeta {
public:
    explicit ZTCodecMPEG2VideoMeta(int codec);
};
