/*
 * Keeps the gain and flush generation in atomics for the device thread, and forwards frame
 * requests to the callback.
 */
#include "ZTAudioPlayer.h"

ZTAudioPlayer::ZTAudioPlayer(ZTAudioFrameCallback callback, void *user)
    : m_gain(1.0f), m_generation(0), m_callback(callback), m_user(user)
{
}

ZTAudioPlayer::~ZTAudioPlayer() = default;

float ZTAudioPlayer::volume()
{
    return m_gain.load();
}

void ZTAudioPlayer::setVolume(float gain)
{
    m_gain.store(gain);
}

void ZTAudioPlayer::flush(uint32_t generation)
{
    m_generation.store(generation);
}

bool ZTAudioPlayer::heardTime(int64_t *)
{
    return false;
}

void ZTAudioPlayer::requestFrame(ZTAudioFrame **out, uint32_t *generation)
{
    *generation = m_generation.load();
    // *generation is set first, so a callback that leaves it untouched marks the block as current.
    if (m_callback)
        m_callback(m_user, out, generation);
}
