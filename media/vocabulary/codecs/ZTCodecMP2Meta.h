#pragma once

#include "ZTCodecMeta.h"

// MPEG audio layer II: the MPEG-1 and MPEG-2 sample rates, mono or stereo.
class ZTCodecMP2Meta : public ZTCodecMeta {
public:
    explicit ZTCodecMP2Meta(int codec);
};
