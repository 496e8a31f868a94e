#include "ZTCodecDVVideoMeta.h"

#include "ZTCodecOptionTables.h"

#include <cstdio>
#include <initializer_list>

ZTCodecDVVideoMeta::ZTCodecDVVideoMeta(int codec) : ZTCodecMeta(codec)
{
    // DV frame sizes are named by their size alone: the numbers are read from
    // the text, and "Auto" reads as 0 x 0.
    for (const char *text : {"Auto", "720x480", "720x576", "960x720", "1440x1080", "1280x1080"}) {
        int width = 0;
        int height = 0;
        if (std::sscanf(text, "%dx%d", &width, &height) != 2)
            width = height = 0;
        addResolution(width, height, text);
    }
    addBitRates(ZTCodecOptionTables::videoBitRates().pick(
        {"Auto", "2.5 mbps", "5 mbps", "8 mbps", "10 mbps", "12 mbps", "15 mbps"}));
    addFrameRates(ZTCodecOptionTables::videoFrameRates().pick({"Auto", "25 FPS", "29.97 FPS", "50 FPS", "59.94 FPS"}));
}
