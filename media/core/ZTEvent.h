#pragma once

#include "ZTObject.h"

#include <cstdint>
#include <memory>

// Wait without a limit.
extern const uint32_t ZTWaitInfinite;

// A counting wake-up event. Every setEvent() is remembered until a waiter
// consumes it, so a set made before the wait is never lost. waitEvent()
// always answers 0: callers re-examine their own condition after it.
class ZTEvent : public ZTObject {
public:
    ZTEvent();
    ~ZTEvent() override;

    void setEvent();
    int waitEvent(uint32_t milliseconds);

private:
    ZTEvent(const ZTEvent &) = delete;
    ZTEvent &operator=(const ZTEvent &) = delete;

    // The counter and its lock; safe from any thread.
    struct Record;
    std::unique_ptr<Record> m_record;
};
