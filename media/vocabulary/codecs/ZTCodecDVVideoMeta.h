#pragma once

#include "ZTCodecMeta.h"

// DV: its fixed frame sizes and rates.
class ZTCodecDVVideoMeta : public ZTCodecMeta {
public:
    explicit ZTCodecDVVideoMeta(int codec);
};
