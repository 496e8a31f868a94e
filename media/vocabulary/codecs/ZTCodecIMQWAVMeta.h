#pragma once

#include "ZTCodeS16LEMeta.h"

// IMA ADPCM in WAV: the same options as signed 16-bit PCM.
class ZTCodecIMQWAVMeta : public ZTCodeS16LEMeta {
public:
    explicit ZTCodecIMQWAVMeta(int codec) : ZTCodeS16LEMeta(codec) {}
};
