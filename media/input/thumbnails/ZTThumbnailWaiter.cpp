/*
 * Turns a thumbnailer's worker-thread reports into blocking waits. Each report stores its result
 * under m_mutex and wakes every waiter on m_changed, and each wait blocks until its own condition
 * holds.
 */
#include "ZTThumbnailWaiter.h"

#include "ZTThumbnail.h"

ZTThumbnailWaiter::ZTThumbnailWaiter()
    : m_opened(false), m_openResult(0), m_answered(false), m_answeredTime(0), m_indexDone(false)
{
}

ZTThumbnailWaiter::~ZTThumbnailWaiter() = default;

void ZTThumbnailWaiter::onThumbnailerOpened(ZTThumbnailer *, int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened = true;
    m_openResult = result;
    m_changed.notify_all();
}

void ZTThumbnailWaiter::onThumbnailReady(ZTThumbnailer *, int64_t requestedUs, ZTThumbnail *picture)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_picture = ZTRef<ZTThumbnail>::share(picture);
    m_answered = true;
    m_answeredTime = requestedUs;
    m_changed.notify_all();
}

void ZTThumbnailWaiter::onIndexProgress(ZTThumbnailer *, double fraction)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Any fraction below 1 clears the flag, so only a report of 1 releases waitIndexDone.
    m_indexDone = fraction >= 1.0;
    m_changed.notify_all();
}

int ZTThumbnailWaiter::waitOpened()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_opened; });
    return m_openResult;
}

ZTThumbnail *ZTThumbnailWaiter::waitPicture(int64_t timeUs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // An answer for a different time does not end this wait, and a newer answer overwrites the
    // stored one, so the caller must ask for one time at a time.
    m_changed.wait(lock, [&] { return m_answered && m_answeredTime == timeUs; });
    // Clearing the flag and taking the stored reference leaves m_picture empty for the next
    // answer.
    m_answered = false;
    return m_picture.take();
}

void ZTThumbnailWaiter::waitIndexDone()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_indexDone; });
}
