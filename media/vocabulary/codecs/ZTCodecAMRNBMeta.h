#pragma once

#include "ZTCodecMeta.h"

// AMR narrow band: 8 kHz mono only.
class ZTCodecAMRNBMeta : public ZTCodecMeta {
public:
    explicit ZTCodecAMRNBMeta(int codec);
};
