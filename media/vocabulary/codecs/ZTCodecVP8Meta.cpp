#include "ZTCodecVP8Meta.h"

#include "ZTCodecOptionTables.h"

ZTCodecVP8Meta::ZTCodecVP8Meta(int codec) : ZTCodecMeta(codec)
{
    addResolutions(ZTCodecOptionTables::h264Resolutions().first(12));
    addBitRates(ZTCodecOptionTables::h264BitRates());
    // The encoder is given the NTSC rates as 1000/23970 and 1000/29970.
    addFrameRates(ZTCodecOptionTables::mpeg4FrameRates().replacing({
        {1000, 23970, "23.97 FPS"},
        {1000, 29970, "29.97 FPS"},
    }));
}
