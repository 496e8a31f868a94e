#pragma once

#include "ZTCodecMPEG4Meta.h"

// Xvid: the same options as MPEG-4 Visual.
class ZTCodecXVIDMeta : public ZTCodecMPEG4Meta {
public:
    explicit ZTCodecXVIDMeta(int codec) : ZTCodecMPEG4Meta(codec) {}
};
