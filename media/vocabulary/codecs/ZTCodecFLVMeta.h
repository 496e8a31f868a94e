#pragma once

#include "ZTCodecMPEG4Meta.h"

// Flash video: the same options as MPEG-4 Visual.
class ZTCodecFLVMeta : public ZTCodecMPEG4Meta {
public:
    explicit ZTCodecFLVMeta(int codec) : ZTCodecMPEG4Meta(codec) {}
};
