#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The key frames of one video stream in stream ticks, in file order: where
// a backward seek finds each one, and its presentation time once known. A
// demux-only pass fills it as it reads; a container whose own index lists
// every frame fills it at once, with presentation times learnt as pictures
// are read.
class ZTKeyFrameIndex {
public:
    static constexpr int64_t UnknownTime = INT64_MIN;

    struct Entry {
        // The time to seek to (backward) to read this key frame first.
        int64_t seekTime;
        // Its presentation time; UnknownTime until read. Never before
        // seekTime (a decoding time is never after its presentation).
        int64_t pts;
        // pts when known, else seekTime: never after the presentation time.
        int64_t earliestPts() const { return pts != UnknownTime ? pts : seekTime; }
    };

    ZTKeyFrameIndex();

    void clear();
    // A key frame read by the pass or listed by the container; entries with
    // a seek time already listed only complete the presentation time.
    void add(int64_t seekTime, int64_t pts);
    // The presentation time of the listed key frame sought at seekTime.
    void learnPts(int64_t seekTime, int64_t pts);
    // Every key frame presented up to ticks is listed (the pass has read
    // that far).
    void setCoveredUntil(int64_t ticks);
    // Every key frame of the stream is listed.
    void setComplete();

    bool isComplete() const { return m_complete; }
    int64_t coveredUntil() const { return m_coveredUntil; }
    // Whether the index can answer for a presentation time.
    bool covers(int64_t ticks) const { return m_complete || ticks <= m_coveredUntil; }
    // The last key frame whose earliest possible presentation time is at or
    // before ticks; -1 when none is.
    int lastAtOrBefore(int64_t ticks) const;
    int size() const { return static_cast<int>(m_entries.size()); }
    const Entry &at(int position) const { return m_entries[static_cast<size_t>(position)]; }

private:
    // Used on one thread at a time: that of the extractor owning it.
    std::vector<Entry> m_entries;
    int64_t m_coveredUntil;
    bool m_complete;
};
