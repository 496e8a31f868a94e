#pragma once

#include "ZTAudioLimiter.h"
#include "ZTAudioPlayer.h"

#include <atomic>
#include <cstdint>

class ZTAudioFrameToolQT;
class ZTSilentAudioDevice;

// The audio output over SDL2: a device in a fixed format (signed 16-bit,
// 44 100 Hz, stereo) whose callback pulls one frame at a time, converts it
// and applies the gain through a limiter. The device runs from construction to destruction;
// pause and close only switch between pulling frames and playing silence.
// Without a usable device the same mixing runs, paced like a device, into a
// discarded buffer, so playback still consumes its audio and reaches its end.
class ZTAudioPlayerQT : public ZTAudioPlayer {
public:
    static constexpr uint32_t BufferSize = 768000;
    // Silence put out when there is nothing to play, about 5.8 ms.
    static constexpr uint32_t SilenceSize = 1024;
    static constexpr int DeviceSamples = 2048;

    ZTAudioPlayerQT(ZTAudioFrameCallback callback, void *user);
    ~ZTAudioPlayerQT() override;

    void resume() override;
    void pause() override;
    void stop() override;
    void close() override;

    // The SDL device id, 0 when none could be opened.
    uint32_t deviceId() const { return m_deviceId; }
    bool isPaused() const { return m_paused.load(); }
    bool isClosed() const { return m_closed.load(); }
    // Borrowed; null only when the converter could not be made.
    ZTAudioFrameToolQT *converter() const { return m_converter; }

    // Fills stream with len bytes of device audio (the device callback).
    static void mix(void *user, uint8_t *stream, int len);

private:
    bool openDevice();
    void fill(uint8_t *stream, int len);
    void refill();
    void fillSilence();
    // Moves the next part of a frame that did not fit into the buffer.
    void takePending();
    void dropPending();

    uint32_t m_deviceId;
    ZTAudioFrameToolQT *m_converter;
    ZTSilentAudioDevice *m_silentDevice;
    std::atomic<bool> m_paused;
    std::atomic<bool> m_closed;
    // Touched only by the mixing routine.
    uint32_t m_bufferLength;
    uint32_t m_readPosition;
    uint8_t *m_pending;
    uint32_t m_pendingSize;
    uint32_t m_pendingOffset;
    ZTAudioLimiter m_limiter;
    uint8_t m_buffer[BufferSize];
};
