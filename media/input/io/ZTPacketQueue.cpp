/*
 * Holds one kind's waiting packets in a deque of owning pointers under a single lock. push adds
 * the packet's footprint to m_bytes and trims, and pop hands the oldest packet to the caller and
 * subtracts the same footprint, so m_bytes always equals the sum of footprints held. The flush
 * marker is one static zero packet recognised by its address; it weighs nothing and is never
 * freed.
 */
#include "ZTPacketQueue.h"

#include "ZTAutoLock.h"
#include "ZTCriticalSection.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace {
AVPacket flushMarkerPacket = {};
const int64_t DefaultByteLimit = 64LL << 20;
}

ZTPacketQueue::ZTPacketQueue()
    : m_lock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_bytes(0),
      m_byteLimit(DefaultByteLimit),
      m_dropped(0)
{
}

ZTPacketQueue::~ZTPacketQueue()
{
    clear();
}

void ZTPacketQueue::QueuedPacketDeleter::operator()(AVPacket *packet) const
{
    if (!isFlushMarker(packet))
        av_packet_free(&packet);
}

AVPacket *ZTPacketQueue::flushMarker()
{
    return &flushMarkerPacket;
}

bool ZTPacketQueue::isFlushMarker(const AVPacket *packet)
{
    return packet == &flushMarkerPacket;
}

int64_t ZTPacketQueue::footprint(const AVPacket *packet)
{
    // A 1000-byte packet counts as 1000 plus sizeof(AVPacket). The marker counts 0, so it never
    // pushes a queue over its bound.
    return isFlushMarker(packet) ? 0 : static_cast<int64_t>(packet->size) + static_cast<int64_t>(sizeof(AVPacket));
}

void ZTPacketQueue::push(AVPacket *packet)
{
    ZTAutoLock lock(m_lock.get());
    m_packets.emplace_back(packet);
    m_bytes += footprint(packet);
    trimToLimit();
}

AVPacket *ZTPacketQueue::pop()
{
    ZTAutoLock lock(m_lock.get());
    if (m_packets.empty())
        return nullptr;
    AVPacket *packet = m_packets.front().release();
    m_packets.pop_front();
    m_bytes -= footprint(packet);
    return packet;
}

bool ZTPacketQueue::startsWithFlushMarker() const
{
    ZTAutoLock lock(m_lock.get());
    return !m_packets.empty() && isFlushMarker(m_packets.front().get());
}

void ZTPacketQueue::clear()
{
    ZTAutoLock lock(m_lock.get());
    m_packets.clear();
    m_bytes = 0;
}

int ZTPacketQueue::count() const
{
    ZTAutoLock lock(m_lock.get());
    return static_cast<int>(m_packets.size());
}

int64_t ZTPacketQueue::bytes() const
{
    ZTAutoLock lock(m_lock.get());
    return m_bytes;
}

int64_t ZTPacketQueue::byteLimit() const
{
    ZTAutoLock lock(m_lock.get());
    return m_byteLimit;
}

void ZTPacketQueue::setByteLimit(int64_t bytes)
{
    ZTAutoLock lock(m_lock.get());
    m_byteLimit = bytes;
    // Lowering the bound trims at once instead of waiting for the next push.
    trimToLimit();
}

int64_t ZTPacketQueue::droppedCount() const
{
    ZTAutoLock lock(m_lock.get());
    return m_dropped;
}

void ZTPacketQueue::dropAt(size_t index)
{
    // The packet is held in a local so footprint can still read its size after the erase; the
    // deleter frees it when the local goes out of scope.
    const QueuedPacket packet = std::move(m_packets[index]);
    m_packets.erase(m_packets.begin() + static_cast<std::ptrdiff_t>(index));
    m_bytes -= footprint(packet.get());
    ++m_dropped;
}

void ZTPacketQueue::trimToLimit()
{
    if (m_bytes <= m_byteLimit)
        return;
    // A flush marker only ever stands first (it is queued into an emptied queue).
    const size_t first = (!m_packets.empty() && isFlushMarker(m_packets.front().get())) ? 1 : 0;
    // The newest packet always stays: it is what the reader will want next.
    while (m_bytes > m_byteLimit && m_packets.size() > first + 1)
        dropAt(first);
    // Example: after the first loop the queue holds P2, P3, K4, P5, and K4 is the only key. This
    // loop drops P2 and P3 so that K4 leads, even if the bytes end up well under the bound.
    while (m_packets.size() > first + 1 && !(m_packets[first]->flags & AV_PKT_FLAG_KEY))
        dropAt(first);
}
