#pragma once

#include "ZTCodecMeta.h"

// MPEG-4 Visual: sizes up to 1920x1440 and bit rates up to 12 mbps; also the option set of the older video codecs.
class ZTCodecMPEG4Meta : public ZTCodecMeta {
public:
    explicit ZTCodecMPEG4Meta(int codec);
};
