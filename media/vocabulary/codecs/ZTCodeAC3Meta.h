#pragma once

#include "ZTCodecMeta.h"

// AC-3: its three sample rates and the layouts up to 5.1.
class ZTCodeAC3Meta : public ZTCodecMeta {
public:
    explicit ZTCodeAC3Meta(int codec);
};
