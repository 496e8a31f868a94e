#pragma once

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
    void push(ZTVideoFrame *picture);
    void clearLocked();

    ZTDemuxerSource *m_source;
    const int m_capacity;
    ZTEvent *m_producerEvent;
    ZTEvent *m_consumerEvent;
    std::deque<ZTVideoFrame *> m_queue;
    ZTCriticalSection *m_lock;
    std::atomic<bool> m_full;
    std::atomic<bool> m_atEnd;
    std::atomic<bool> m_accepting;
    std::atomic<bool> m_stop;
};
