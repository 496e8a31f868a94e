#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>

#include "ZTRef.h"

class ZTThumbnail;

// Preview pictures of one file by key frame (its time stamp in stream
// ticks), least recently used first out, held within a byte budget. Holds a
// reference to each picture. Not thread-safe: its thumbnailer's worker is
// its only user.
class ZTThumbnailCache {
public:
    explicit ZTThumbnailCache(int64_t byteLimit);
    ~ZTThumbnailCache();

    // A new reference to the picture of that key frame, now the most
    // recently used; null when it is not held.
    ZTThumbnail *find(int64_t key);
    // Keeps the picture (a reference of its own) and drops the least
    // recently used ones until the budget holds. A picture larger than the
    // whole budget is not kept.
    void insert(int64_t key, ZTThumbnail *picture);
    void clear();

    int64_t byteLimit() const { return m_byteLimit; }
    int64_t bytes() const { return m_bytes; }
    int count() const { return static_cast<int>(m_entries.size()); }

private:
    ZTThumbnailCache(const ZTThumbnailCache &) = delete;
    ZTThumbnailCache &operator=(const ZTThumbnailCache &) = delete;

    struct Entry {
        int64_t key;
        ZTRef<ZTThumbnail> picture;
    };
    void dropOldest();

    // Used on one thread at a time: the caller's.
    int64_t m_byteLimit;
    int64_t m_bytes;
    // Most recently used first.
    std::list<Entry> m_order;
    std::unordered_map<int64_t, std::list<Entry>::iterator> m_entries;
};
