#pragma once

#include <string>
#include <vector>

class ZTIOSource;

// One subtitle stream of a file as the menus and the tool describe it.
struct ZTSubtitleTrack {
    // The container's stream index.
    int streamIndex = -1;
    // The language tag ("eng"), empty when the file gives none or "und".
    std::string language;
    std::string title;
    // FFmpeg's codec name ("subrip", "dvd_subtitle", "hdmv_pgs_subtitle").
    std::string codecName;
    // Pictures (DVD, Blu-ray, DVB) rather than text.
    bool bitmap = false;

    // The file's subtitle streams in file order, as the index space of the
    // media item counts them.
    static std::vector<ZTSubtitleTrack> tracksOf(ZTIOSource *input);
    // Whether FFmpeg's codec id names a picture-based subtitle codec.
    static bool isBitmapCodec(int codecId);
};
