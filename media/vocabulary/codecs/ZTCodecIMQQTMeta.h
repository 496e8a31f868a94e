#pragma once

#include "ZTCodeS16LEMeta.h"

// IMA ADPCM in QuickTime: the same options as signed 16-bit PCM.
class ZTCodecIMQQTMeta : public ZTCodeS16LEMeta {
public:
    explicit ZTCodecIMQQTMeta(int codec) : ZTCodeS16LEMeta(codec) {}
};
