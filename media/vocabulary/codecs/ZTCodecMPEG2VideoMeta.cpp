/*
 * MPEG-2 video options, which MPEG-1 video also takes: the first eleven rows of H.264's
 * resolutions and frame rates from 23.97 to 30 FPS.
 */
#include "ZTCodecMPEG2VideoMeta.h"

#include "ZTCodecOptionTables.h"

ZTCodecMPEG2VideoMeta::ZTCodecMPEG2VideoMeta(int codec) : ZTCodecMeta(codec)
{
    addResolutions(ZTCodecOptionTables::h264Resolutions().first(11));
    // Bit rates come from the general video table rather than H.264's, from 348 kbps up to 20
    // mbps.
    addBitRates(ZTCodecOptionTables::videoBitRates().pick({"Auto", "348 kbps", "800 kbps", "1.2 mbps", "1.5 mbps",
                                                           "2 mbps", "2.5 mbps", "3 mbps", "4 mbps", "5 mbps", "8 mbps",
                                                           "10 mbps", "15 mbps", "20 mbps"}));
    addFrameRates(
        ZTCodecOptionTables::h264FrameRates().pick({"Auto", "23.97 FPS", "24 FPS", "25 FPS", "29.97 FPS", "30 FPS"}));
}
