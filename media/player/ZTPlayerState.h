#pragma once

#include <cstdint>

// Playback state of the player control.
enum class ZTPlayerState : int32_t {
    None = 0,    // no data source
    Paused = 1,  // loaded, not playing (also right after loading)
    Stopped = 2, // stopped by the user, by a seek beyond the end, or at the end
    Playing = 3, // pictures are being paced and presented
};
