#pragma once

#include "ZTInterface.h"

#include <cstdint>

class ZTAudioFrame;
class ZTVideoFrame;
class ZTVideoPlayerControl;

// Receives the player's events. Calls arrive on the player's worker thread,
// and those of the audio path on the audio device's thread; an
// implementation must not call pause() or setDataSource() from them (they
// wait for the very thread that runs the call).
class ZTPlayerDelegate : public ZTInterface {
public:
    ~ZTPlayerDelegate() override = default;

    virtual void onPlayStarted(ZTVideoPlayerControl *control) = 0;
    // The media ended (once per play), or playback was stopped.
    virtual void onPlayEnded(ZTVideoPlayerControl *control) = 0;
    virtual void onPlayPaused(ZTVideoPlayerControl *control) = 0;
    virtual void onPlayProgress(ZTVideoPlayerControl *control, int64_t positionUs) = 0;
    // Before a picture goes to the output at position ordinal of the output
    // list. Answer 0 with a new frame in *replacement (its reference passes
    // to the output) to deliver that instead; any other answer delivers frame.
    virtual int onVideoFrame(ZTVideoPlayerControl *control, const ZTVideoFrame *frame, ZTVideoFrame **replacement,
                             int ordinal) = 0;
    // For each audio frame pulled. Answer 0 with a new, different frame in
    // *replacement to play that instead (frame is then released); a frame
    // stored there with any other answer is released unplayed.
    virtual int onAudioFrame(ZTVideoPlayerControl *control, ZTAudioFrame *frame, ZTAudioFrame **replacement) = 0;
};
