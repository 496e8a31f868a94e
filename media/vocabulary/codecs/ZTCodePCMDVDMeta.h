#pragma once

#include "ZTCodecMeta.h"

// DVD PCM: 48 or 96 kHz, up to 7.1.
class ZTCodePCMDVDMeta : public ZTCodecMeta {
public:
    explicit ZTCodePCMDVDMeta(int codec);
};
