#pragma once

#include "ZTCodecMeta.h"

// Signed 16-bit little-endian PCM; also the option set of the other plain audio codecs.
class ZTCodeS16LEMeta : public ZTCodecMeta {
public:
    explicit ZTCodeS16LEMeta(int codec);
};
