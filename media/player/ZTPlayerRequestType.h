#pragma once

#include <cstdint>

// What a player request asks the worker to do. The codes are fixed: the
// coalescing rules of the request queue are indexed by them.
enum class ZTPlayerRequestType : int32_t {
    Play = 0,           // start or resume playback
    Seek = 1,           // move the source to the argument (microseconds)
    Stop = 2,           // stop, rewind to 0 and show the first picture
    Pause = 3,          // pause playback
    Redraw = 4,         // deliver the last picture again
    Step = 5,           // present the next picture without pacing
    NextVideoFrame = 6, // pace and present the next picture
    Reset = 7,          // drop the audio output before a new source
    Exit = 8,           // end the worker loop
    StepBack = 9,       // present the picture before the one on show
};
