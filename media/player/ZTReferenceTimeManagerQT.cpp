#include "ZTReferenceTimeManagerQT.h"

#include <QDateTime>

int64_t ZTReferenceTimeManagerQT::currentTime()
{
    return static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()) * 1000000 / 1000;
}
