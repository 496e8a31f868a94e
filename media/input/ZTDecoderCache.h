#pragma once

#include "ZTRef.h"
#include "ZTThread.h"

#include <atomic>
#include <deque>

class ZTCriticalSection;
class ZTDemuxerSource;
class ZTEvent;
class ZTVideoFrame;

// Decodes video ahead of the consumer on a thread of its own and keeps up to
// Capacity decoded pictures. The thread starts with the constructor. While
// "accepting" is off (between a seek and the decoder flush that follows it)
// decoded pictures belong to the old position and are dropped.
class ZTDecoderCache : public ZTThread {
public:
    static constexpr int Capacity = 30;

    // source owns the cache and outlives it (not reference counted).
    explicit ZTDecoderCache(ZTDemuxerSource *source);
    // Waits for the thread: set stop first.
    ~ZTDecoderCache() override;

    // The oldest picture (one reference to the caller); waits while the queue
    // is empty unless the decoder has reached the end, then null.
    ZTVideoFrame *pop();
    // Releases every queued picture.
    void clear();
    void setAccepting(bool accepting);
    void setAtEnd(bool atEnd);
    void setStop(bool stop);
    // Before a seek: stop accepting, drop the queue, clear the end flag; in
    // one step under the lock so no picture of the old position slips in.
    void prepareForSeek();

    int queuedFrameCount() const;
    bool isAccepting() const { return m_accepting; }

    void run(void *argument) override;

private:
    ZTDecoderCache(const ZTDecoderCache &) = delete;
    ZTDecoderCache &operator=(const ZTDecoderCache &) = delete;

    // Queues picture when accepting, else releases it.
    void push(ZTRef<ZTVideoFrame> picture);
    void clearLocked();

    // Borrowed; set before the thread starts, read-only after.
    ZTDemuxerSource *m_source;
    const int m_capacity;
    // Set before the thread starts, read-only after; the events are
    // themselves safe from any thread.
    ZTRef<ZTEvent> m_producerEvent;
    ZTRef<ZTEvent> m_consumerEvent;
    // Guarded by m_lock.
    std::deque<ZTRef<ZTVideoFrame>> m_queue;
    ZTRef<ZTCriticalSection> m_lock;
    // Atomic: changed with m_queue under m_lock, read by the thread without it.
    std::atomic<bool> m_full;
    // Atomic, any thread: the thread sets it without the lock; push and
    // prepareForSeek clear it under m_lock.
    std::atomic<bool> m_atEnd;
    // Atomic; written under m_lock so that push sees a seek's switch-off.
    std::atomic<bool> m_accepting;
    // Atomic, any thread.
    std::atomic<bool> m_stop;
};
