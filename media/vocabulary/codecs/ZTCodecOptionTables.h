#pragma once

#include "ZTOptionRows.h"

// The option rows that codec metas share. The H.264 and AAC lists are the
// full families; the other codecs cut their lists from them, and the
// catalogue runs add the few options no H.264 list offers, so that every
// option text and number is written in one place.
class ZTCodecOptionTables {
public:
    static const ZTOptionRows &h264Resolutions();
    static const ZTOptionRows &h264BitRates();
    static const ZTOptionRows &h264FrameRates();
    // H.264's bit rates and frame rates followed by those only other codecs use.
    static const ZTOptionRows &videoBitRates();
    static const ZTOptionRows &videoFrameRates();
    // The frame rates of the MPEG-4 family, which VP8 offers too.
    static const ZTOptionRows &mpeg4FrameRates();

    static const ZTOptionRows &aacSampleRates();
    static const ZTOptionRows &aacBitRates();
    static const ZTOptionRows &aacChannels();
};
