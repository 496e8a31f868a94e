#include "ZTAudioPlayerQT.h"

#include "ZTAudioFrame.h"
#include "ZTAudioFrameToolQT.h"
#include "ZTRef.h"
#include "ZTSilentAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {
const int DeviceChannels = ZTAudioFrameToolQT::DeviceChannels;
const int DeviceBytesPerFrame = DeviceChannels * static_cast<int>(sizeof(int16_t));
// Stale blocks skipped in one refill before silence is played instead.
const int StalePullLimit = 8;

int64_t steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
}

ZTAudioPlayerQT::ZTAudioPlayerQT(ZTAudioFrameCallback callback, void *user)
    : ZTAudioPlayer(callback, user),
      m_deviceId(0),
      m_deviceHoldBytes(0),
      m_converter(ZTRef<ZTAudioFrameToolQT>::adopt(new ZTAudioFrameToolQT)),
      m_paused(true),
      m_closed(true),
      m_bufferLength(0),
      m_readPosition(0),
      m_pendingSize(0),
      m_pendingOffset(0),
      m_bufferHasMedia(false),
      m_bufferMedia(0),
      m_bufferGeneration(0),
      m_pendingMedia(0),
      m_bytesWritten(0),
      m_limiter(ZTAudioFrameToolQT::DeviceSampleRate, DeviceChannels),
      m_buffer(),
      m_clockBytes(0),
      m_clockAtUs(0),
      m_clockLatencyBytes(0)
{
    if (openDevice())
        return;
    // No sound: keep the pace of a device so playback still advances and ends.
    m_silentDevice = ZTRef<ZTSilentAudioDevice>::adopt(new ZTSilentAudioDevice(
        &ZTAudioPlayerQT::mix, this, ZTAudioFrameToolQT::DeviceSampleRate, DeviceSamples, DeviceBytesPerFrame));
    m_silentDevice->startPacing();
}

bool ZTAudioPlayerQT::openDevice()
{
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

    SDL_AudioSpec obtained;
    SDL_zero(obtained);
    // The system's default device (no name); a listed device only when the
    // default cannot be opened.
    m_deviceId = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count && m_deviceId == 0; ++i)
        m_deviceId = SDL_OpenAudioDevice(SDL_GetAudioDeviceName(i, 0), 0, &desired, &obtained, 0);
    if (m_deviceId == 0) {
        fprintf(stderr, "Could not open SDL - %s. \n", SDL_GetError());
        return false;
    }
    // A sound card plays from a buffer of its own besides the block being
    // filled (taken as one more block); the disk and dummy drivers take each
    // block as it is made.
    const char *driver = SDL_GetCurrentAudioDriver();
    const bool immediate = driver && (strcmp(driver, "disk") == 0 || strcmp(driver, "dummy") == 0);
    m_deviceHoldBytes = immediate ? 0 : obtained.size;
    fprintf(stderr, "mAudioID=%d\n\n\n\n\n\n", m_deviceId);
    SDL_LockAudioDevice(m_deviceId);
    SDL_PauseAudioDevice(m_deviceId, 0);
    SDL_UnlockAudioDevice(m_deviceId);
    return true;
}

ZTAudioPlayerQT::~ZTAudioPlayerQT()
{
    if (m_deviceId != 0) {
        SDL_LockAudioDevice(m_deviceId);
        SDL_PauseAudioDevice(m_deviceId, 1);
        SDL_UnlockAudioDevice(m_deviceId);
        // Waits for a running callback to finish.
        SDL_CloseAudioDevice(m_deviceId);
        m_deviceId = 0;
    }
    if (m_silentDevice) {
        m_silentDevice->stopPacing();
        m_silentDevice.reset();
    }
    dropPending();
}

void ZTAudioPlayerQT::resume()
{
    m_paused.store(false);
    m_closed.store(false);
}

void ZTAudioPlayerQT::pause()
{
    m_paused.store(true);
}

void ZTAudioPlayerQT::stop()
{
}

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
    const int callbackBytes = len;
    if (m_bufferGeneration != currentGeneration())
        dropHeldAudio();
    std::vector<Segment> taken;
    // Paused: silence, and what is buffered waits for the resume.
    if (m_paused.load()) {
        memset(stream, 0, static_cast<size_t>(len));
        m_bytesWritten += len;
        publishClock(taken, callbackBytes);
        return;
    }
    while (len > 0) {
        if (m_readPosition >= m_bufferLength)
            refill();
        const uint32_t chunk = std::min(m_bufferLength - m_readPosition, static_cast<uint32_t>(len));
        uint8_t *bytes = m_buffer + m_readPosition;
        m_limiter.process(bytes, chunk, volume());
        memcpy(stream, bytes, chunk);
        if (m_bufferHasMedia)
            taken.push_back({m_bytesWritten, m_bytesWritten + chunk, mediaTimeAt(m_readPosition), m_bufferGeneration});
        m_readPosition += chunk;
        m_bytesWritten += chunk;
        stream += chunk;
        len -= static_cast<int>(chunk);
    }
    publishClock(taken, callbackBytes);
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
    if (m_closed.load() || m_paused.load()) {
        fillSilence();
        return;
    }
    // A block pulled for an earlier placing of the media (a seek came while
    // it was being decoded) is not played; the next one is asked for.
    for (int pull = 0; pull < StalePullLimit; ++pull) {
        ZTAudioFrame *pulled = nullptr;
        uint32_t generation = 0;
        requestFrame(&pulled, &generation);
        auto frame = ZTRef<ZTAudioFrame>::adopt(pulled);
        if (!frame)
            break;
        if (generation != currentGeneration())
            continue;
        if (generation != m_bufferGeneration) {
            m_converter->reset();
            m_bufferGeneration = generation;
        }
        // Before converting: the resampler may take the frame's contents.
        const int64_t media = frame->presentationTime();
        int size = 0;
        uint8_t *converted = m_converter->convert(frame.get(), &size);
        if (!converted || size <= 0) {
            ZTAudioFrameToolQT::freeBuffer(converted);
            break;
        }
        m_pending.reset(converted);
        m_pendingSize = static_cast<uint32_t>(size);
        m_pendingOffset = 0;
        m_pendingMedia = media;
        takePending();
        return;
    }
    fillSilence();
}

void ZTAudioPlayerQT::takePending()
{
    const uint32_t part = std::min(m_pendingSize - m_pendingOffset, BufferSize);
    memcpy(m_buffer, m_pending.get() + m_pendingOffset, part);
    m_bufferLength = part;
    m_bufferHasMedia = true;
    m_bufferMedia = m_pendingMedia + static_cast<int64_t>(m_pendingOffset) * 1000000 / DeviceBytesPerSecond;
    m_pendingOffset += part;
    if (m_pendingOffset >= m_pendingSize)
        dropPending();
}

void ZTAudioPlayerQT::dropPending()
{
    m_pending.reset();
    m_pendingSize = 0;
    m_pendingOffset = 0;
}

void ZTAudioPlayerQT::dropHeldAudio()
{
    dropPending();
    m_bufferLength = 0;
    m_readPosition = 0;
    m_bufferHasMedia = false;
    // The resampler and the limiter may still hold samples of the old place.
    m_converter->reset();
    m_limiter.clear();
    m_bufferGeneration = currentGeneration();
}

void ZTAudioPlayerQT::fillSilence()
{
    memset(m_buffer, 0, SilenceSize);
    m_bufferLength = SilenceSize;
    m_bufferHasMedia = false;
}

int64_t ZTAudioPlayerQT::mediaTimeAt(uint32_t bufferOffset) const
{
    return m_bufferMedia + static_cast<int64_t>(bufferOffset) * 1000000 / DeviceBytesPerSecond;
}

// ---- the audio clock --------------------------------------------------------

void ZTAudioPlayerQT::publishClock(const std::vector<Segment> &taken, int callbackBytes)
{
    const int64_t now = steadyMicroseconds();
    const uint32_t generation = currentGeneration();
    std::lock_guard<std::mutex> guard(m_clockMutex);
    for (const Segment &segment : taken) {
        Segment *last = m_segments.empty() ? nullptr : &m_segments.back();
        const bool continues =
            last && last->generation == segment.generation && last->byteEnd == segment.byteStart
            && std::llabs(last->mediaStart + (last->byteEnd - last->byteStart) * 1000000 / DeviceBytesPerSecond
                          - segment.mediaStart)
                   <= 1;
        if (continues)
            last->byteEnd = segment.byteEnd;
        else
            m_segments.push_back(segment);
    }
    // Older placings are never heard as such again; of the rest only what the
    // device may still be playing matters (the newest segment stays, so the
    // clock stands at its end through silence).
    const int64_t oldestAudible = m_bytesWritten - 4 * (callbackBytes + static_cast<int64_t>(m_deviceHoldBytes));
    size_t keepFrom = 0;
    while (keepFrom + 1 < m_segments.size()
           && (m_segments[keepFrom].generation != generation || m_segments[keepFrom].byteEnd < oldestAudible))
        ++keepFrom;
    m_segments.erase(m_segments.begin(), m_segments.begin() + static_cast<ptrdiff_t>(keepFrom));
    if (!m_segments.empty() && m_segments.front().generation != generation)
        m_segments.clear();
    m_clockBytes = m_bytesWritten;
    m_clockAtUs = now;
    m_clockLatencyBytes = callbackBytes + static_cast<int64_t>(m_deviceHoldBytes);
}

bool ZTAudioPlayerQT::heardTime(int64_t *timeUs)
{
    const uint32_t generation = currentGeneration();
    const int64_t now = steadyMicroseconds();
    std::lock_guard<std::mutex> guard(m_clockMutex);
    // The byte being heard: the device took m_clockBytes by m_clockAtUs and
    // still held the latency's worth then; it plays on at the byte rate, but
    // never past what it was given.
    const int64_t played = (now - m_clockAtUs) * DeviceBytesPerSecond / 1000000;
    const int64_t heard = std::min(m_clockBytes - m_clockLatencyBytes + played, m_clockBytes);
    for (auto segment = m_segments.rbegin(); segment != m_segments.rend(); ++segment) {
        if (segment->generation != generation || segment->byteStart > heard)
            continue;
        const int64_t into = std::min(heard, segment->byteEnd) - segment->byteStart;
        *timeUs = segment->mediaStart + into * 1000000 / DeviceBytesPerSecond;
        return true;
    }
    return false;
}
