/*
 * Implements a counting event with a condition variable over a pending count. setEvent adds one
 * and wakes a waiter; waitEvent consumes one that is already there or that arrives before the
 * deadline.
 */
#include "ZTEvent.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

const uint32_t ZTWaitInfinite = 0xFFFFFFFFu;

struct ZTEvent::Record {
    std::condition_variable_any condition;
    std::recursive_mutex mutex;
    int32_t pending = 0;
};

ZTEvent::ZTEvent() : m_record(std::make_unique<Record>())
{
}

ZTEvent::~ZTEvent() = default;

void ZTEvent::setEvent()
{
    std::lock_guard<std::recursive_mutex> guard(m_record->mutex);
    ++m_record->pending;
    m_record->condition.notify_one();
}

int ZTEvent::waitEvent(uint32_t milliseconds)
{
    std::unique_lock<std::recursive_mutex> lock(m_record->mutex);
    auto hasPending = [this] { return m_record->pending > 0; };
    // A set that is already pending is consumed at once, without waiting.
    if (!hasPending()) {
        if (milliseconds == ZTWaitInfinite) {
            m_record->condition.wait(lock, hasPending);
        } else {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            m_record->condition.wait_until(lock, deadline, hasPending);
        }
    }
    // After a timeout the count may still be 0, so it is decremented only when positive; the
    // answer is 0 either way.
    if (m_record->pending > 0)
        --m_record->pending;
    return 0;
}
