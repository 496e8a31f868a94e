/*
 * Keeps key frames sorted by seek time in a vector, so add and learnPts find their place by binary
 * search. add inserts new seek times, and for one already listed only fills in a known pts.
 * setCoveredUntil only ever raises the coverage, and clear returns to the unknown, incomplete
 * start.
 */
#include "ZTKeyFrameIndex.h"

#include <algorithm>

ZTKeyFrameIndex::ZTKeyFrameIndex() : m_coveredUntil(UnknownTime), m_complete(false)
{
}

void ZTKeyFrameIndex::clear()
{
    m_entries.clear();
    m_coveredUntil = UnknownTime;
    m_complete = false;
}

void ZTKeyFrameIndex::add(int64_t seekTime, int64_t pts)
{
    const auto bySeekTime = [](const Entry &entry, int64_t time) { return entry.seekTime < time; };
    // Files are read in order, so the end is almost always the place.
    auto place = m_entries.end();
    // Only a seek time at or before the last one needs a search. With entries at 0 and 90, a new
    // 45 lands between them.
    if (!m_entries.empty() && m_entries.back().seekTime >= seekTime)
        place = std::lower_bound(m_entries.begin(), m_entries.end(), seekTime, bySeekTime);
    if (place != m_entries.end() && place->seekTime == seekTime) {
        if (pts != UnknownTime)
            place->pts = pts;
        return;
    }
    m_entries.insert(place, Entry{seekTime, pts});
}

void ZTKeyFrameIndex::learnPts(int64_t seekTime, int64_t pts)
{
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), seekTime,
                                        [](const Entry &entry, int64_t time) { return entry.seekTime < time; });
    if (found != m_entries.end() && found->seekTime == seekTime)
        found->pts = pts;
}

void ZTKeyFrameIndex::setCoveredUntil(int64_t ticks)
{
    m_coveredUntil = std::max(m_coveredUntil, ticks);
}

void ZTKeyFrameIndex::setComplete()
{
    m_complete = true;
}

int ZTKeyFrameIndex::lastAtOrBefore(int64_t ticks) const
{
    const auto after = std::upper_bound(m_entries.begin(), m_entries.end(), ticks,
                                        [](int64_t time, const Entry &entry) { return time < entry.earliestPts(); });
    // upper_bound finds the first entry presented after ticks, and the one before it is the
    // answer; when there is none before, 0 - 1 gives -1.
    return static_cast<int>(after - m_entries.begin()) - 1;
}
