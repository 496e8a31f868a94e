/*
 * Keeps a volume gain in an atomic for any thread, and forwards each frame request to the callback
 * given at construction; a null callback leaves *out untouched.
 */
#include "ZTAudioPlayer.h"

ZTAudioPlayer::ZTAudioPlayer(ZTAudioFrameCallback callback, void *user)
    : m_gain(1.0f), m_callback(callback), m_user(user)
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

void ZTAudioPlayer::requestFrame(ZTAudioFrame **out)
{
    if (m_callback)
        m_callback(m_user, out);
}
