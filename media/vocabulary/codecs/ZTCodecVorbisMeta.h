#pragma once

#include "ZTCodeS16LEMeta.h"

// Vorbis: the same options as signed 16-bit PCM.
class ZTCodecVorbisMeta : public ZTCodeS16LEMeta {
public:
    explicit ZTCodecVorbisMeta(int codec) : ZTCodeS16LEMeta(codec) {}
};
