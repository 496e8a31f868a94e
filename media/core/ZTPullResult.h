#pragma once

// Answers of the sources' pull calls (nextAudioFrame, nextVideoFrame and the
// calls built on them). The values are part of the interface: callers and
// tools compare against them as plain ints.
namespace ZTPullResult {
// A frame was stored in the out parameter; its one reference passes to the
// caller.
constexpr int Frame = 0;
// The stream has ended; a last frame may still come with this answer.
constexpr int Ended = 1;
// Nothing this time; the caller may ask again.
constexpr int NothingNow = -1;
}
