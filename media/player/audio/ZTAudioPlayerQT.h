#pragma once

#include "ZTAudioLimiter.h"
#include "ZTAVPointers.h"
#include "ZTAudioPlayer.h"
#include "ZTRef.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class ZTAudioFrameToolQT;
class ZTSilentAudioDevice;

// The audio output over SDL2: the system's default device in a fixed format
// (signed 16-bit, 44 100 Hz, stereo) whose callback pulls one frame at a
// time, converts it and applies the gain through a limiter. The device runs from construction
// to destruction; pause and close only switch between pulling frames and
// playing silence. Without a usable device the same mixing runs, paced like
// a device, into a discarded buffer, so playback still consumes its audio
// and reaches its end.
//
// It keeps the audio clock: which media time each byte handed to the device
// carries, and when the device took them, so that heardTime() can tell the
// sample being heard now (the limiter's look-ahead, 1.5 ms, is not counted:
// far below what lip sync can tell).
class ZTAudioPlayerQT : public ZTAudioPlayer {
public:
    static constexpr uint32_t BufferSize = 768000;
    // Silence put out when there is nothing to play, about 5.8 ms.
    static constexpr uint32_t SilenceSize = 1024;
    static constexpr int DeviceSamples = 2048;
    static constexpr int DeviceBytesPerSecond = 44100 * 4;

    ZTAudioPlayerQT(ZTAudioFrameCallback callback, void *user);
    ~ZTAudioPlayerQT() override;

    void resume() override;
    void pause() override;
    void stop() override;
    void close() override;
    bool heardTime(int64_t *timeUs) override;

    // The SDL device id, 0 when none could be opened.
    uint32_t deviceId() const { return m_deviceId; }
    bool isPaused() const { return m_paused.load(); }
    bool isClosed() const { return m_closed.load(); }
    // Borrowed; null only when the converter could not be made.
    ZTAudioFrameToolQT *converter() const { return m_converter.get(); }
    // Bytes handed to the device that it has not played yet, beyond the
    // callback's own block: a device's own buffer. 0 for SDL's disk and
    // dummy drivers and without a device, which take each block as it comes.
    uint32_t deviceHoldBytes() const { return m_deviceHoldBytes; }

    // Fills stream with len bytes of device audio (the device callback).
    static void mix(void *user, uint8_t *stream, int len);

private:
    // Device bytes [byteStart, byteEnd) carried media from mediaStart (µs).
    struct Segment {
        int64_t byteStart;
        int64_t byteEnd;
        int64_t mediaStart;
        uint32_t generation;
    };

    bool openDevice();
    void fill(uint8_t *stream, int len);
    void refill();
    void fillSilence();
    // Moves the next part of a frame that did not fit into the buffer.
    void takePending();
    void dropPending();
    void dropHeldAudio();
    int64_t mediaTimeAt(uint32_t bufferOffset) const;
    // Notes that the device took the bytes of one callback.
    void publishClock(const std::vector<Segment> &taken, int callbackBytes);

    // Set at construction.
    uint32_t m_deviceId;
    uint32_t m_deviceHoldBytes;
    // Used only by the mixing routine.
    ZTRef<ZTAudioFrameToolQT> m_converter;
    // Set at construction when no device opened; it calls the mixing
    // routine from its own thread.
    ZTRef<ZTSilentAudioDevice> m_silentDevice;
    // Atomic, any thread.
    std::atomic<bool> m_paused;
    std::atomic<bool> m_closed;
    // Touched only by the mixing routine.
    uint32_t m_bufferLength;
    uint32_t m_readPosition;
    // The converted frame still being moved into m_buffer (see takePending).
    std::unique_ptr<uint8_t, ZTAVMemoryDeleter> m_pending;
    uint32_t m_pendingSize;
    uint32_t m_pendingOffset;
    // What the buffer holds: media from m_bufferMedia (µs) of the
    // generation m_bufferGeneration, or silence.
    bool m_bufferHasMedia;
    int64_t m_bufferMedia;
    uint32_t m_bufferGeneration;
    int64_t m_pendingMedia;
    int64_t m_bytesWritten;
    ZTAudioLimiter m_limiter;
    uint8_t m_buffer[BufferSize];

    // Guards the clock: the segments the device took lately (oldest first),
    // how many bytes it had taken and when (steady clock, µs).
    std::mutex m_clockMutex;
    std::vector<Segment> m_segments;
    int64_t m_clockBytes;
    int64_t m_clockAtUs;
    int64_t m_clockLatencyBytes;
};
