#pragma once

#include "ZTCodecMPEG4Meta.h"

// WMV version 1: the same options as MPEG-4 Visual.
class ZTCodecWMV1Meta : public ZTCodecMPEG4Meta {
public:
    explicit ZTCodecWMV1Meta(int codec) : ZTCodecMPEG4Meta(codec) {}
};
