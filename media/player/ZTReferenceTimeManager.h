#pragma once

#include <cstdint>

// The wall clock the player paces video against when there is no audio
// clock. setTime() anchors a media time to the current wall time; time()
// runs on from there. Times in microseconds.
class ZTReferenceTimeManager {
public:
    // Virtual because the player owns its clock through this base.
    virtual ~ZTReferenceTimeManager() = default;

    // The wall time now, in microseconds.
    virtual int64_t currentTime() = 0;

    void setTime(int64_t mediaTimeUs)
    {
        m_anchorMediaTime = mediaTimeUs;
        m_anchorWallTime = currentTime();
    }
    int64_t time() { return currentTime() - m_anchorWallTime + m_anchorMediaTime; }

private:
    // Used on one thread at a time: the player's worker.
    int64_t m_anchorMediaTime = 0;
    int64_t m_anchorWallTime = 0;
};
