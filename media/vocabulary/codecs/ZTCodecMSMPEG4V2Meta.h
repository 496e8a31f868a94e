#pragma once

#include "ZTCodecMPEG4Meta.h"

// MS MPEG-4 version 2: the same options as MPEG-4 Visual.
class ZTCodecMSMPEG4V2Meta : public ZTCodecMPEG4Meta {
public:
    explicit ZTCodecMSMPEG4V2Meta(int codec) : ZTCodecMPEG4Meta(codec) {}
};
