/*
 * MPEG-4 Visual options, which FLV and H.263 inherit: the first eleven H.264 resolutions and
 * MPEG-4's own frame-rate table.
 */
#include "ZTCodecMPEG4Meta.h"

#include "ZTCodecOptionTables.h"

ZTCodecMPEG4Meta::ZTCodecMPEG4Meta(int codec) : ZTCodecMeta(codec)
{
    addResolutions(ZTCodecOptionTables::h264Resolutions().first(11));
    // H.264's bit rates up to 5 mbps, then 6, 8 and 12 mbps from the general video table.
    addBitRates(ZTCodecOptionTables::h264BitRates().through(5000000)
                + ZTCodecOptionTables::videoBitRates().pick({"6 mbps", "8 mbps", "12 mbps"}));
    addFrameRates(ZTCodecOptionTables::mpeg4FrameRates());
}
