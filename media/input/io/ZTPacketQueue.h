#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "ZTRef.h"

struct AVPacket;
class ZTCriticalSection;

// The packets of one media kind that were read while another kind was
// wanted, oldest first, under a lock of their own.
//
// A kind that nobody reads (a subtitle stream during playback, audio while
// only video is converted) would otherwise keep every packet of the file in
// memory, so the queue is bounded in bytes: past the bound the oldest packets
// are dropped, and then any that follow up to the next key packet, so that a
// decoder that does catch up starts from a decodable packet. The flush marker
// is never dropped.
class ZTPacketQueue {
public:
    ZTPacketQueue();
    ~ZTPacketQueue();

    // The one process-wide flush marker: a packet without a buffer that stands
    // where a decoder must be flushed. Never freed; recognised by its address.
    static AVPacket *flushMarker();
    static bool isFlushMarker(const AVPacket *packet);

    // Takes ownership of packet.
    void push(AVPacket *packet);
    // The oldest packet (the caller owns it), or null when empty.
    AVPacket *pop();
    // Frees every packet (the flush marker is only removed).
    void clear();
    // Whether the oldest packet is the flush marker.
    bool startsWithFlushMarker() const;

    int count() const;
    // Bytes held: payload plus the packet structure itself.
    int64_t bytes() const;
    int64_t byteLimit() const;
    void setByteLimit(int64_t bytes);
    // Packets dropped by the bound since the queue was made.
    int64_t droppedCount() const;

private:
    ZTPacketQueue(const ZTPacketQueue &) = delete;
    ZTPacketQueue &operator=(const ZTPacketQueue &) = delete;

    static int64_t footprint(const AVPacket *packet);
    void trimToLimit();
    void dropAt(size_t index);

    // Frees a queued packet; the flush marker stays.
    struct QueuedPacketDeleter {
        void operator()(AVPacket *packet) const;
    };
    using QueuedPacket = std::unique_ptr<AVPacket, QueuedPacketDeleter>;

    // Created in the constructor, never replaced; safe from any thread.
    ZTRef<ZTCriticalSection> m_lock;
    // All guarded by m_lock.
    std::deque<QueuedPacket> m_packets;
    int64_t m_bytes;
    int64_t m_byteLimit;
    int64_t m_dropped;
};
