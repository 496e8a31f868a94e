#pragma once

#include "ZTObject.h"

#include <atomic>

class ZTAudioFrame;

// Called by an audio output whenever it needs the next block of samples:
// store a new frame in *out (its reference passes to the output) or leave it
// null when there is nothing to play now.
typedef void (*ZTAudioFrameCallback)(void *user, ZTAudioFrame **out);

// An audio output: pulls decoded frames through its frame callback and plays
// them. Subclasses provide the device; the gain is applied by them.
class ZTAudioPlayer : public ZTObject {
public:
    ZTAudioPlayer(ZTAudioFrameCallback callback, void *user);
    ~ZTAudioPlayer() override;

    virtual float volume();
    virtual void setVolume(float gain);
    // Start pulling frames.
    virtual void resume() = 0;
    // Play silence and pull nothing until resumed.
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Pull nothing for good; the output is about to be destroyed.
    virtual void close() = 0;

protected:
    // Asks the callback for a frame; *out stays null without a callback.
    void requestFrame(ZTAudioFrame **out);

private:
    ZTAudioPlayer(const ZTAudioPlayer &) = delete;
    ZTAudioPlayer &operator=(const ZTAudioPlayer &) = delete;

    // Read by the device thread while any thread may change it.
    std::atomic<float> m_gain;
    const ZTAudioFrameCallback m_callback;
    void *const m_user;
};
