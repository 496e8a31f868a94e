#pragma once

#include <cstdint>

// The 16-colour palette of a DVD subtitle stream, as VobSub index text
// carries it (in a .idx file and in the codec private data of Matroska):
// "palette: rrggbb, rrggbb, ...". Entries come out as 0x00YYCrCb in studio
// range, the form the subtitle decoder works in.
class ZTDVDPalette {
public:
    static constexpr int Size = 16;

    // True when text holds a palette line with 16 colours; palette is only
    // written then.
    static bool parse(const uint8_t *text, int size, uint32_t palette[Size]);
    static uint32_t fromRgb(uint32_t rgb);
};
