#pragma once

#include "ZTCodecMPEG4Meta.h"

// H.263: the same options as MPEG-4 Visual.
class ZTCodecH263Meta : public ZTCodecMPEG4Meta {
public:
    explicit ZTCodecH263Meta(int codec) : ZTCodecMPEG4Meta(codec) {}
};
