#include "ZTDecoderCache.h"

#include "ZTAutoLock.h"
#include "ZTCriticalSection.h"
#include "ZTDemuxerSource.h"
#include "ZTEvent.h"
#include "ZTVideoFrame.h"

namespace {
const uint32_t ProducerPollMs = 100;
const uint32_t ConsumerPollMs = 10;
}

ZTDecoderCache::ZTDecoderCache(ZTDemuxerSource *source)
    : m_source(source),
      m_capacity(Capacity),
      m_producerEvent(ZTRef<ZTEvent>::adopt(new ZTEvent)),
      m_consumerEvent(ZTRef<ZTEvent>::adopt(new ZTEvent)),
      m_lock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_full(false),
      m_atEnd(false),
      m_accepting(true),
      m_stop(false)
{
    start(nullptr);
}

ZTDecoderCache::~ZTDecoderCache()
{
    m_stop = true;
    m_producerEvent->setEvent();
    join();
    clear();
}

void ZTDecoderCache::run(void *)
{
    while (!m_stop) {
        if (m_full) {
            // pop() wakes this wait as soon as there is room again.
            m_producerEvent->waitEvent(ProducerPollMs);
            continue;
        }
        auto picture = ZTRef<ZTVideoFrame>::adopt(m_source->decodeVideoFrame());
        if (!picture) {
            m_atEnd = true;
            m_consumerEvent->setEvent();
            m_producerEvent->waitEvent(ProducerPollMs);
            continue;
        }
        push(std::move(picture));
    }
}

void ZTDecoderCache::push(ZTRef<ZTVideoFrame> picture)
{
    {
        ZTAutoLock lock(m_lock.get());
        // Checked under the lock that prepareForSeek holds, so a picture of
        // the old position can never be queued after the seek emptied it.
        if (m_accepting) {
            m_queue.push_back(std::move(picture));
            m_atEnd = false;
            if (static_cast<int>(m_queue.size()) >= m_capacity)
                m_full = true;
        }
    }
    // A picture not queued goes here, outside the lock.
    picture.reset();
    m_consumerEvent->setEvent();
}

ZTVideoFrame *ZTDecoderCache::pop()
{
    for (;;) {
        // Read before looking at the queue: the producer queues its last
        // picture before it marks the end, so an end seen here means that
        // picture is already visible below.
        const bool atEnd = m_atEnd;
        {
            ZTAutoLock lock(m_lock.get());
            if (!m_queue.empty()) {
                ZTVideoFrame *picture = m_queue.front().take();
                m_queue.pop_front();
                m_full = false;
                m_producerEvent->setEvent();
                return picture;
            }
            m_full = false;
        }
        if (atEnd)
            return nullptr;
        m_producerEvent->setEvent();
        m_consumerEvent->waitEvent(ConsumerPollMs);
    }
}

void ZTDecoderCache::clearLocked()
{
    m_queue.clear();
}

void ZTDecoderCache::clear()
{
    ZTAutoLock lock(m_lock.get());
    clearLocked();
}

void ZTDecoderCache::prepareForSeek()
{
    ZTAutoLock lock(m_lock.get());
    m_accepting = false;
    clearLocked();
    m_atEnd = false;
    m_full = false;
}

void ZTDecoderCache::setAccepting(bool accepting)
{
    ZTAutoLock lock(m_lock.get());
    m_accepting = accepting;
}

void ZTDecoderCache::setAtEnd(bool atEnd)
{
    m_atEnd = atEnd;
}

void ZTDecoderCache::setStop(bool stop)
{
    m_stop = stop;
    m_producerEvent->setEvent();
}

int ZTDecoderCache::queuedFrameCount() const
{
    ZTAutoLock lock(m_lock.get());
    return static_cast<int>(m_queue.size());
}
