#pragma once

#include "ZTReferenceTimeManager.h"

// A monotonic clock in microseconds (std::chrono::steady_clock): pacing must
// not jump with a change of the system time (NTP, the user) nor across a
// suspend.
class ZTReferenceTimeManagerQT : public ZTReferenceTimeManager {
public:
    int64_t currentTime() override;
};
