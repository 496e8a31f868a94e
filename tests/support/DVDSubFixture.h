#pragma once

// The subtitles of the DVD subtitle fixtures (dvdsub.idx/.sub and the clips
// muxed from them): what tavrel-dvdsub-fixture writes and what the tests
// expect to read back.

#include "DVDSubUnit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dvdsub {

// Palette of the .idx file, RGB.
inline const uint32_t FixturePaletteRGB[16] = {0x000000, 0xf0f0f0, 0x202020, 0xd02020, 0x20b040, 0x2040d0,
                                               0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080,
                                               0x808080, 0x808080, 0x808080, 0x808080};
constexpr int FixtureFrameWidth = 320;
constexpr int FixtureFrameHeight = 240;

struct FixtureSubtitle {
    const char *name;
    int startMs;                     // time stamp of the unit
    int stopDate;                    // hidden this many 1,024-tick units after it
    int x, y;                        // display area
    int width, height;               // display area size
    int visibleWidth, visibleHeight; // the non-transparent part
    int paletteIndex[4];             // of colours 0..3
    int opacity[4];                  // of colours 0..3, 0-15
};

// 1: a filled box inside a transparent margin; 2: letters and an underline on
// a half-transparent box; 3: one-pixel stripes, a unit of about 6 KB that
// spans several packets.
inline const FixtureSubtitle FixtureSubtitles[3] = {
    {"box", 1000, 176, 20, 170, 120, 50, 100, 40, {0, 1, 2, 3}, {0, 15, 15, 15}},
    {"letters", 4000, 220, 110, 20, 90, 32, 84, 28, {0, 1, 2, 3}, {0, 15, 8, 15}},
    {"stripes", 7000, 88, 60, 100, 200, 60, 200, 60, {0, 4, 2, 5}, {0, 15, 15, 15}},
};

// End of a fixture subtitle in milliseconds, as a 90 kHz clock has it.
inline double fixtureEndMs(const FixtureSubtitle &subtitle)
{
    return subtitle.startMs + subtitle.stopDate * 1024.0 / 90.0;
}

namespace detail {
inline void fill(Bitmap &bitmap, int left, int top, int width, int height, uint8_t colour)
{
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            bitmap[y][x] = colour;
}

// 5x7 glyphs, one string per row.
inline const char *const *glyph(char letter)
{
    static const char *const T[7] = {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."};
    static const char *const A[7] = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    static const char *const V[7] = {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."};
    return letter == 'T' ? T : letter == 'A' ? A : V;
}

inline void drawText(Bitmap &bitmap, const std::string &text, int left, int top, int scale, uint8_t colour)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char *const *rows = glyph(text[i]);
        const int glyphLeft = left + static_cast<int>(i) * 6 * scale;
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (rows[gy][gx] == '#')
                    fill(bitmap, glyphLeft + gx * scale, top + gy * scale, scale, scale, colour);
    }
}
} // namespace detail

// The colour indices of a fixture subtitle's display area.
inline Bitmap fixtureBitmap(const FixtureSubtitle &subtitle)
{
    Bitmap bitmap(subtitle.height, std::vector<uint8_t>(subtitle.width, 0));
    const int left = (subtitle.width - subtitle.visibleWidth) / 2;
    const int top = (subtitle.height - subtitle.visibleHeight) / 2;
    if (std::string(subtitle.name) == "box") {
        detail::fill(bitmap, left, top, subtitle.visibleWidth, subtitle.visibleHeight, 1);
    } else if (std::string(subtitle.name) == "letters") {
        detail::fill(bitmap, left, top, subtitle.visibleWidth, subtitle.visibleHeight, 2);
        detail::drawText(bitmap, "TAV", left + 6, top + 2, 3, 1);
        detail::fill(bitmap, left + 6, top + 24, 51, 2, 3);
    } else {
        for (int y = 0; y < subtitle.height; ++y)
            for (int x = 0; x < subtitle.width; ++x)
                bitmap[y][x] = x % 2 == 0 ? 1 : 3;
    }
    return bitmap;
}

inline Bytes fixtureUnit(const FixtureSubtitle &subtitle)
{
    return simpleUnit(fixtureBitmap(subtitle), subtitle.x, subtitle.y, subtitle.paletteIndex, subtitle.opacity,
                      subtitle.stopDate);
}

} // namespace dvdsub
