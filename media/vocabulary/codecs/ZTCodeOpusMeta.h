#pragma once

#include "ZTCodecMeta.h"

// Opus: 48 kHz only, with its useful bit-rate range.
class ZTCodeOpusMeta : public ZTCodecMeta {
public:
    explicit ZTCodeOpusMeta(int codec);
};
