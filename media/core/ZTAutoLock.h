#pragma once

#include "ZTCriticalSection.h"

// Holds a ZTCriticalSection for the lifetime of a scope, so early returns
// cannot leave it locked. A null section is accepted and ignored.
class ZTAutoLock {
public:
    explicit ZTAutoLock(ZTCriticalSection *section) : m_section(section)
    {
        if (m_section)
            m_section->lock();
    }
    ~ZTAutoLock()
    {
        if (m_section)
            m_section->unlock();
    }
    ZTAutoLock(const ZTAutoLock &) = delete;
    ZTAutoLock &operator=(const ZTAutoLock &) = delete;

private:
    // Set in the constructor, never changed; a lock holder lives on the
    // stack of one thread.
    ZTCriticalSection *m_section;
};
