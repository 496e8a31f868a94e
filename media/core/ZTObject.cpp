#include "ZTObject.h"

ZTObject::ZTObject() : m_refCount(1)
{
}

ZTObject::ZTObject(const ZTObject &) : m_refCount(1)
{
}

ZTObject &ZTObject::operator=(const ZTObject &)
{
    // The reference count belongs to the object, not to its value.
    return *this;
}

ZTObject::~ZTObject() = default;

void ZTObject::retain()
{
    std::lock_guard<std::recursive_mutex> guard(m_countMutex);
    ++m_refCount;
}

void ZTObject::release()
{
    bool destroy = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_countMutex);
        --m_refCount;
        destroy = (m_refCount == 0);
    }
    // Destruction runs after the mutex is released: it is a member.
    if (destroy)
        delete this;
}

int32_t ZTObject::retainCount() const
{
    std::lock_guard<std::recursive_mutex> guard(m_countMutex);
    return m_refCount;
}
