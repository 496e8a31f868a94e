#pragma once

#include <utility>

// Scope holder for one reference to a framework object. adopt() takes over a
// reference the caller already owns (a newly created object); share() takes a
// new one. The reference is released when the holder goes away, so every
// return path drops it. take() hands the reference back to the caller.
template <typename T>
class ZTRef {
public:
    ZTRef() = default;
    static ZTRef adopt(T *object)
    {
        ZTRef ref;
        ref.m_object = object;
        return ref;
    }
    static ZTRef share(T *object)
    {
        if (object)
            object->retain();
        return adopt(object);
    }
    ZTRef(ZTRef &&other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ZTRef &operator=(ZTRef &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = other.m_object;
            other.m_object = nullptr;
        }
        return *this;
    }
    ZTRef(const ZTRef &) = delete;
    ZTRef &operator=(const ZTRef &) = delete;
    ~ZTRef() { reset(); }

    void reset()
    {
        if (m_object)
            m_object->release();
        m_object = nullptr;
    }
    T *take()
    {
        T *object = m_object;
        m_object = nullptr;
        return object;
    }
    T *get() const { return m_object; }
    T *operator->() const { return m_object; }
    T &operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    // Not locked: a holder is used on one thread at a time, or under the lock
    // of the object that contains it.
    T *m_object = nullptr;
};
