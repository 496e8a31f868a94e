#pragma once

#include "ZTReferenceTimeManager.h"

// The system clock as Qt reports it, to the millisecond.
class ZTReferenceTimeManagerQT : public ZTReferenceTimeManager {
public:
    int64_t currentTime() override;
};
