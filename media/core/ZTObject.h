#pragma once

#include <cstdint>
#include <mutex>

// Base of every framework object: a reference count guarded by its own
// re-entrant mutex. An object starts with one reference held by its creator
// and is destroyed only by its last release().
class ZTObject {
public:
    ZTObject();
    // A copy is a new object: it starts with its own single reference.
    ZTObject(const ZTObject &other);
    ZTObject &operator=(const ZTObject &other);
    virtual ~ZTObject();

    void retain();
    void release();

    // Current count; for diagnostics and tests only.
    int32_t retainCount() const;

private:
    // Guarded by m_countMutex; any thread retains and releases.
    int32_t m_refCount;
    mutable std::recursive_mutex m_countMutex;
};
