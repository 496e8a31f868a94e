/*
 * Forwards to a recursive mutex, so one thread may lock again and needs one unlock per lock.
 */
#include "ZTCriticalSection.h"

void ZTCriticalSection::lock()
{
    m_mutex.lock();
}

void ZTCriticalSection::unlock()
{
    m_mutex.unlock();
}

bool ZTCriticalSection::tryLock()
{
    return m_mutex.try_lock();
}
