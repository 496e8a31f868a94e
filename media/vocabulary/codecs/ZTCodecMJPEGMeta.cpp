/*
 * Motion JPEG options: the first ten rows of H.264's resolutions, bit rates up to 1.5 mbps, and
 * only 15 or 20 FPS.
 */
#include "ZTCodecMJPEGMeta.h"

#include "ZTCodecOptionTables.h"

ZTCodecMJPEGMeta::ZTCodecMJPEGMeta(int codec) : ZTCodecMeta(codec)
{
    addResolutions(ZTCodecOptionTables::h264Resolutions().first(10));
    addBitRates(ZTCodecOptionTables::h264BitRates().pick({"Auto", "640 kbps", "1.2 mbps", "1.5 mbps"}));
    addFrameRates(ZTCodecOptionTables::h264FrameRates().pick({"Auto", "15 FPS", "20 FPS"}));
}
