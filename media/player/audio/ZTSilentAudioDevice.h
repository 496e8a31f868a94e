#pragma once

#include "ZTThread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// Stands in for a sound device when none can be opened: a thread calls the
// mixing function at the pace a real device would (one period of `frames`
// sample frames at `rate` per call) and throws the bytes away. Playback then
// keeps its audio clock, consumes the audio at the normal pace and still sees
// the audio end, only without sound.
class ZTSilentAudioDevice : public ZTThread {
public:
    typedef void (*MixFunction)(void *user, uint8_t *stream, int length);

    ZTSilentAudioDevice(MixFunction mix, void *user, int rate, int frames, int bytesPerFrame);
    ~ZTSilentAudioDevice() override;

    // Starts calling the mixing function.
    bool startPacing();
    // Returns once the mixing function is no longer running and never will be.
    void stopPacing();

    void run(void *argument) override;

private:
    // Set before the thread starts, then read-only.
    const MixFunction m_mix;
    void *const m_user;
    const int64_t m_periodUs;
    // The pacing thread only (sized before it starts).
    std::vector<uint8_t> m_period;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex.
    bool m_stopping;
};
