#pragma once

#include "ZTCodeS16LEMeta.h"

// Signed 16-bit big-endian PCM: the same options as signed 16-bit PCM.
class ZTCodecS16BEMeta : public ZTCodeS16LEMeta {
public:
    explicit ZTCodecS16BEMeta(int codec) : ZTCodeS16LEMeta(codec) {}
};
