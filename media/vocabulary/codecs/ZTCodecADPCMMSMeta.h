#pragma once

#include "ZTCodeS16LEMeta.h"

// Microsoft ADPCM: the same options as signed 16-bit PCM.
class ZTCodecADPCMMSMeta : public ZTCodeS16LEMeta {
public:
    explicit ZTCodecADPCMMSMeta(int codec) : ZTCodeS16LEMeta(codec) {}
};
