#pragma once

#include "ZTCodecMeta.h"

// AAC: the full audio option family that most audio codecs cut their lists from.
class ZTCodecAACMeta : public ZTCodecMeta {
public:
    explicit ZTCodecAACMeta(int codec);
};
