#pragma once

#include "ZTCodecMPEG2VideoMeta.h"

// MPEG-1 video: the same options as MPEG-2 video.
class ZTCodecMPEG1VideoMeta : public ZTCodecMPEG2VideoMeta {
public:
    explicit ZTCodecMPEG1VideoMeta(int codec) : ZTCodecMPEG2VideoMeta(codec) {}
};
