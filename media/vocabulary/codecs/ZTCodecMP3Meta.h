#pragma once

#include "ZTCodecMeta.h"

// MP3: sample rates up to 48 kHz, mono or stereo.
class ZTCodecMP3Meta : public ZTCodecMeta {
public:
    explicit ZTCodecMP3Meta(int codec);
};
