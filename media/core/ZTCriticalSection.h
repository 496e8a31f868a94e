#pragma once

#include "ZTObject.h"

#include <mutex>

// A re-entrant mutex shared by pointer and freed by its last release().
class ZTCriticalSection : public ZTObject {
public:
    ZTCriticalSection() = default;
    ~ZTCriticalSection() override = default;

    void lock();
    void unlock();
    bool tryLock();

private:
    ZTCriticalSection(const ZTCriticalSection &) = delete;
    ZTCriticalSection &operator=(const ZTCriticalSection &) = delete;

    // The lock itself; safe from any thread.
    std::recursive_mutex m_mutex;
};
