/*
 * Calls the mixing function into a scratch buffer once per period on its own thread, sleeping
 * until each deadline; stopPacing sets the flag under the mutex and wakes the wait so join
 * returns.
 */
#include "ZTSilentAudioDevice.h"

#include <chrono>

namespace {
// After a stall of this many periods the pace restarts from now instead of
// catching up in a burst.
const int MaxPeriodsBehind = 4;
}

ZTSilentAudioDevice::ZTSilentAudioDevice(MixFunction mix, void *user, int rate, int frames, int bytesPerFrame)
    : m_mix(mix),
      m_user(user),
      m_periodUs(rate > 0 ? static_cast<int64_t>(frames) * 1000000 / rate : 0),
      m_period(static_cast<size_t>(frames > 0 && bytesPerFrame > 0 ? frames * bytesPerFrame : 0)),
      m_stopping(false)
{
}

ZTSilentAudioDevice::~ZTSilentAudioDevice()
{
    stopPacing();
}

bool ZTSilentAudioDevice::startPacing()
{
    // A non-positive rate, frame count or bytes per frame gives no period, so no thread starts.
    if (m_periodUs <= 0 || m_period.empty())
        return false;
    return start(nullptr);
}

void ZTSilentAudioDevice::stopPacing()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    join();
}

void ZTSilentAudioDevice::run(void *)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(m_periodUs);
    auto deadline = Clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        lock.unlock();
        m_mix(m_user, m_period.data(), static_cast<int>(m_period.size()));
        lock.lock();
        deadline += period;
        const auto now = Clock::now();
        // Deadlines advance by whole periods so short delays are caught up; with 2048 frames at
        // 44100 Hz (46439 µs), lagging more than 185756 µs resets to now.
        if (now - deadline > period * MaxPeriodsBehind)
            deadline = now;
        m_wake.wait_until(lock, deadline, [this] { return m_stopping; });
    }
}
