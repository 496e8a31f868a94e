#pragma once

#include "ZTObject.h"

#include <atomic>
#include <cstdint>

class ZTAudioFrame;

// Called by an audio output whenever it needs the next block of samples:
// store a new frame in *out (its reference passes to the output) or leave it
// null when there is nothing to play now. *generation says which placing of
// the media the block belongs to (see flush); left as it is, the block
// belongs to the current one.
typedef void (*ZTAudioFrameCallback)(void *user, ZTAudioFrame **out, uint32_t *generation);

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
    // Play silence and pull nothing until resumed; what was pulled but not
    // yet played stays for the resume.
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Pull nothing for good; the output is about to be destroyed.
    virtual void close() = 0;
    // The media was placed anew (a seek): what the output holds from before
    // generation is dropped unheard, and blocks pulled for an older
    // generation are thrown away. Any thread.
    virtual void flush(uint32_t generation);
    // The media time of the sample heard now, in µs, taking what the device
    // still holds into account; false until a sample of the current
    // generation has been heard. Any thread.
    virtual bool heardTime(int64_t *timeUs);

protected:
    // Asks the callback for a frame; *out stays null without a callback.
    // *generation comes back as the block's generation.
    void requestFrame(ZTAudioFrame **out, uint32_t *generation);
    // The generation of the last flush.
    uint32_t currentGeneration() const { return m_generation.load(); }

private:
    ZTAudioPlayer(const ZTAudioPlayer &) = delete;
    ZTAudioPlayer &operator=(const ZTAudioPlayer &) = delete;

    // Read by the device thread while any thread may change it.
    std::atomic<float> m_gain;
    std::atomic<uint32_t> m_generation;
    // Set at construction, then read-only.
    const ZTAudioFrameCallback m_callback;
    void *const m_user;
};
