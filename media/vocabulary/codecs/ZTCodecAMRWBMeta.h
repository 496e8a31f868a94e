#pragma once

#include "ZTCodecMeta.h"

// AMR wide band: 16 kHz mono only.
class ZTCodecAMRWBMeta : public ZTCodecMeta {
public:
    explicit ZTCodecAMRWBMeta(int codec);
};
