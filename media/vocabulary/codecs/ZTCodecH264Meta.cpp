/*
 * H.264 takes the three H.264 tables whole; HEVC inherits them, and other video metas cut their
 * lists from them.
 */
#include "ZTCodecH264Meta.h"

#include "ZTCodecOptionTables.h"

ZTCodecH264Meta::ZTCodecH264Meta(int codec) : ZTCodecMeta(codec)
{
    addResolutions(ZTCodecOptionTables::h264Resolutions());
    addBitRates(ZTCodecOptionTables::h264BitRates());
    addFrameRates(ZTCodecOptionTables::h264FrameRates());
}
