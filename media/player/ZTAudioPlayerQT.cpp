/*
 * Plays decoded audio through an SDL device in a fixed 16-bit format, or through a silent device
 * that calls the same mix routine at device pace when no SDL device opens. Each device callback
 * enters mix, which runs fill. fill copies from m_buffer and calls refill whenever that buffer is
 * used up. refill either continues a converted frame too large for one buffer, supplies silence,
 * or pulls a new frame through requestFrame and converts it. Any thread may set m_paused and
 * m_closed; only the mixing routine touches the buffer and pending fields.
 */
#include "ZTAudioPlayerQT.h"

#include "ZTAudioFrame.h"
#include "ZTAudioFrameToolQT.h"
#include "ZTRef.h"
#include "ZTSilentAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
const int DeviceChannels = ZTAudioFrameToolQT::DeviceChannels;
// Bytes for one sample instant across all channels: with two channels of int16_t, 2 × 2 = 4.
const int DeviceBytesPerFrame = DeviceChannels * static_cast<int>(sizeof(int16_t));
}

ZTAudioPlayerQT::ZTAudioPlayerQT(ZTAudioFrameCallback callback, void *user)
    : ZTAudioPlayer(callback, user),
      m_deviceId(0),
      m_converter(new ZTAudioFrameToolQT),
      m_silentDevice(nullptr),
      m_paused(true),
      m_closed(true),
      m_bufferLength(0),
      m_readPosition(0),
      m_pending(nullptr),
      m_pendingSize(0),
      m_pendingOffset(0),
      m_limiter(ZTAudioFrameToolQT::DeviceSampleRate, DeviceChannels),
      m_buffer()
{
    // On success the SDL device drives mix; otherwise m_deviceId stays 0 and the silent device
    // takes its place.
    if (openDevice())
        return;
    // No sound: keep the pace of a device so playback still advances and ends.
    m_silentDevice = new ZTSilentAudioDevice(&ZTAudioPlayerQT::mix, this, ZTAudioFrameToolQT::DeviceSampleRate,
                                             DeviceSamples, DeviceBytesPerFrame);
    // From here mix runs on the silent device's pacing, just as it would on an SDL callback.
    m_silentDevice->startPacing();
}

bool ZTAudioPlayerQT::openDevice()
{
    // Failing here leaves m_deviceId at 0, which sends the constructor to the silent fallback.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fprintf(stderr, "Could not initialize SDL - %s. \n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec desired;
    SDL_zero(desired);
    desired.freq = ZTAudioFrameToolQT::DeviceSampleRate;
    desired.format = AUDIO_S16SYS;
    desired.channels = DeviceChannels;
    desired.silence = 0;
    desired.samples = DeviceSamples;
    desired.callback = &ZTAudioPlayerQT::mix;
    desired.userdata = this;

    // Playback devices (iscapture 0) are tried in order, and the loop stops at the first nonzero
    // id; with no devices listed it falls straight to the error below.
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count && m_deviceId == 0; ++i)
        m_deviceId = SDL_OpenAudioDevice(SDL_GetAudioDeviceName(i, 0), 0, &desired, nullptr, 0);
    if (m_deviceId == 0) {
        fprintf(stderr, "Could not open SDL - %s. \n", SDL_GetError());
        return false;
    }
    fprintf(stderr, "mAudioID=%d\n\n\n\n\n\n", m_deviceId);
    // The device is unpaused at once and runs until destruction; the player's pause only makes
    // fill write silence.
    SDL_LockAudioDevice(m_deviceId);
    SDL_PauseAudioDevice(m_deviceId, 0);
    SDL_UnlockAudioDevice(m_deviceId);
    return true;
}

ZTAudioPlayerQT::~ZTAudioPlayerQT()
{
    // The device is paused and closed before the pending buffer and converter are freed, because a
    // running callback still uses them.
    if (m_deviceId != 0) {
        SDL_LockAudioDevice(m_deviceId);
        SDL_PauseAudioDevice(m_deviceId, 1);
        SDL_UnlockAudioDevice(m_deviceId);
        // Waits for a running callback to finish.
        SDL_CloseAudioDevice(m_deviceId);
        m_deviceId = 0;
    }
    // The silent device stops pacing before dropPending for the same reason: its calls to mix read
    // the pending buffer.
    if (m_silentDevice) {
        m_silentDevice->stopPacing();
        m_silentDevice->release();
    }
    dropPending();
    m_converter->release();
}

void ZTAudioPlayerQT::resume()
{
    // Clearing m_closed too lets a closed output start pulling frames again.
    m_paused.store(false);
    m_closed.store(false);
}

void ZTAudioPlayerQT::pause()
{
    m_paused.store(true);
}

void ZTAudioPlayerQT::stop() {}

void ZTAudioPlayerQT::close()
{
    m_closed.store(true);
}

void ZTAudioPlayerQT::mix(void *user, uint8_t *stream, int len)
{
    static_cast<ZTAudioPlayerQT *>(user)->fill(stream, len);
}

void ZTAudioPlayerQT::fill(uint8_t *stream, int len)
{
    // refill always leaves at least one unread byte: silence is 1024 bytes and a pending part is
    // nonzero. Each pass therefore makes progress; for example, a len of 8192 with 1000 bytes left
    // copies those 1000 bytes and then refills.
    while (len > 0) {
        if (m_readPosition >= m_bufferLength)
            refill();
        const uint32_t chunk = std::min(m_bufferLength - m_readPosition, static_cast<uint32_t>(len));
        uint8_t *bytes = m_buffer + m_readPosition;
        // Buffered samples heard while paused are discarded as silence.
        if (m_paused.load())
            memset(bytes, 0, chunk);
        else
            m_limiter.process(bytes, chunk, volume());
        memcpy(stream, bytes, chunk);
        m_readPosition += chunk;
        stream += chunk;
        len -= static_cast<int>(chunk);
    }
}

void ZTAudioPlayerQT::refill()
{
    m_readPosition = 0;
    // The rest of a frame too large for the buffer comes first; it belongs
    // to the frame already started, so it is not a new pull.
    if (m_pending && !m_closed.load()) {
        takePending();
        return;
    }
    dropPending();
    // No frame is pulled while paused or closed, so the source is not consumed.
    if (m_closed.load() || m_paused.load()) {
        fillSilence();
        return;
    }
    ZTAudioFrame *pulled = nullptr;
    requestFrame(&pulled);
    // Adopts the reference that the callback passed out; it is released at the end of this call,
    // after conversion.
    auto frame = ZTRef<ZTAudioFrame>::adopt(pulled);
    int size = 0;
    uint8_t *converted = frame ? m_converter->convert(frame.get(), &size) : nullptr;
    if (!converted || size <= 0) {
        ZTAudioFrameToolQT::freeBuffer(converted);
        fillSilence();
        return;
    }
    // A frame larger than BufferSize is handed out in parts: 1,000,000 bytes give 768,000 now and
    // 232,000 on the next refill.
    m_pending = converted;
    m_pendingSize = static_cast<uint32_t>(size);
    m_pendingOffset = 0;
    takePending();
}

void ZTAudioPlayerQT::takePending()
{
    const uint32_t part = std::min(m_pendingSize - m_pendingOffset, BufferSize);
    memcpy(m_buffer, m_pending + m_pendingOffset, part);
    m_bufferLength = part;
    m_pendingOffset += part;
    // Once the last part has been copied, the converted buffer is freed.
    if (m_pendingOffset >= m_pendingSize)
        dropPending();
}

void ZTAudioPlayerQT::dropPending()
{
    ZTAudioFrameToolQT::freeBuffer(m_pending);
    m_pending = nullptr;
    m_pendingSize = 0;
    m_pendingOffset = 0;
}

void ZTAudioPlayerQT::fillSilence()
{
    // 1024 bytes are 256 stereo 16-bit sample instants, which is about 5.8 ms at 44 100 Hz.
    memset(m_buffer, 0, SilenceSize);
    m_bufferLength = SilenceSize;
}
