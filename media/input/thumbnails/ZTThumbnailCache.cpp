/*
 * Keeps thumbnails in a list ordered most recently used first, with a hash map from key to list
 * node, so lookups and evictions need no scan. m_bytes sums byteSize over every held picture.
 * insert evicts from the list's tail until the new picture fits.
 */
#include "ZTThumbnailCache.h"

#include "ZTThumbnail.h"

ZTThumbnailCache::ZTThumbnailCache(int64_t byteLimit) : m_byteLimit(byteLimit), m_bytes(0)
{
}

ZTThumbnailCache::~ZTThumbnailCache()
{
    clear();
}

ZTThumbnail *ZTThumbnailCache::find(int64_t key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    // splice moves the node to the front without invalidating the iterator stored in the map.
    m_order.splice(m_order.begin(), m_order, found->second);
    return ZTRef<ZTThumbnail>::share(found->second->picture.get()).take();
}

void ZTThumbnailCache::insert(int64_t key, ZTThumbnail *picture)
{
    // The check comes before any eviction, so an oversized picture leaves the cache untouched.
    if (!picture || picture->byteSize() > m_byteLimit)
        return;
    const auto found = m_entries.find(key);
    // A repeated key replaces the old picture, whose bytes come off first so the budget counts the
    // key once.
    if (found != m_entries.end()) {
        m_bytes -= found->second->picture->byteSize();
        m_order.erase(found->second);
        m_entries.erase(found);
    }
    while (!m_order.empty() && m_bytes + picture->byteSize() > m_byteLimit)
        dropOldest();
    m_order.push_front(Entry{key, ZTRef<ZTThumbnail>::share(picture)});
    m_entries.emplace(key, m_order.begin());
    m_bytes += picture->byteSize();
}

void ZTThumbnailCache::dropOldest()
{
    const Entry &oldest = m_order.back();
    m_bytes -= oldest.picture->byteSize();
    // The map entry is erased before pop_back, while oldest still refers to a live node.
    m_entries.erase(oldest.key);
    m_order.pop_back();
}

void ZTThumbnailCache::clear()
{
    while (!m_order.empty())
        dropOldest();
}
