#pragma once

#include "ZTCodecMPEG4Meta.h"

// WMV version 2: the same options as MPEG-4 Visual.
class ZTCodecWMV2Meta : public ZTCodecMPEG4Meta {
public:
    explicit ZTCodecWMV2Meta(int codec) : ZTCodecMPEG4Meta(codec) {}
};
