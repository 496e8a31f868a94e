#include "ZTPlayerRequestQueue.h"

#include "ZTAutoLock.h"
#include "ZTCriticalSection.h"
#include "ZTEvent.h"
#include "ZTPlayerRequest.h"

#include <utility>

namespace {
using Merge = ZTPlayerRequestQueue::Merge;
const Merge A = Merge::Append;
const Merge D = Merge::Drop;
const Merge R = Merge::Replace;

// Rows: the new request's type (Play .. NextVideoFrame); columns: the type of
// the last queued request (Play .. Exit). Reset and Exit are never merged:
// they empty the queue instead.
const int MergedTypes = 7;
const int QueuedTypes = 9;
const Merge MergeTable[MergedTypes][QueuedTypes] = {
    /* Play           */ {D, A, R, R, R, R, D, D, D},
    /* Seek           */ {A, R, A, A, R, R, A, D, D},
    /* Stop           */ {R, R, D, D, R, R, R, D, D},
    /* Pause          */ {R, A, D, D, A, A, R, D, D},
    /* Redraw         */ {D, D, D, A, D, D, D, D, D},
    /* Step           */ {D, D, D, A, R, D, D, D, D},
    /* NextVideoFrame */ {R, A, D, D, R, R, D, D, D},
};
}

ZTPlayerRequestQueue::ZTPlayerRequestQueue()
    : m_event(ZTRef<ZTEvent>::adopt(new ZTEvent)), m_lock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection))
{
}

ZTPlayerRequestQueue::~ZTPlayerRequestQueue()
{
    ZTAutoLock lock(m_lock.get());
    releaseAll();
}

ZTPlayerRequestQueue::Merge ZTPlayerRequestQueue::coalesce(ZTPlayerRequestType newType, ZTPlayerRequestType lastType)
{
    const int row = static_cast<int>(newType);
    const int column = static_cast<int>(lastType);
    if (row < 0 || row >= MergedTypes || column < 0 || column >= QueuedTypes)
        return Merge::Append;
    return MergeTable[row][column];
}

void ZTPlayerRequestQueue::push(ZTPlayerRequest *request)
{
    {
        ZTAutoLock lock(m_lock.get());
        if (request && admit(request))
            m_requests.push_back(ZTRef<ZTPlayerRequest>::share(request));
    }
    // Set outside the lock; a worker not yet waiting finds it pending.
    m_event->setEvent();
}

ZTPlayerRequest *ZTPlayerRequestQueue::pop()
{
    for (;;) {
        ZTRef<ZTPlayerRequest> request;
        {
            ZTAutoLock lock(m_lock.get());
            if (!m_requests.empty()) {
                request = std::move(m_requests.front());
                m_requests.pop_front();
            }
        }
        if (request)
            return request.take();
        // A wake-up for a request that was merged away finds the queue
        // still empty and waits again.
        m_event->waitEvent(ZTWaitInfinite);
    }
}

void ZTPlayerRequestQueue::clear()
{
    ZTAutoLock lock(m_lock.get());
    releaseAll();
}

int ZTPlayerRequestQueue::count() const
{
    ZTAutoLock lock(m_lock.get());
    return static_cast<int>(m_requests.size());
}

std::vector<ZTPlayerRequestType> ZTPlayerRequestQueue::queuedTypes() const
{
    ZTAutoLock lock(m_lock.get());
    std::vector<ZTPlayerRequestType> types;
    for (const ZTRef<ZTPlayerRequest> &request : m_requests)
        types.push_back(request->type());
    return types;
}

bool ZTPlayerRequestQueue::admit(ZTPlayerRequest *request)
{
    const ZTPlayerRequestType type = request->type();
    if (type == ZTPlayerRequestType::Reset || type == ZTPlayerRequestType::Exit) {
        releaseAll();
        return true;
    }
    if (m_requests.empty())
        return true;
    // A stop pending anywhere ends playback, so pacing another frame is pointless.
    if (type == ZTPlayerRequestType::NextVideoFrame && hasQueued(ZTPlayerRequestType::Stop))
        return false;
    switch (coalesce(type, m_requests.back()->type())) {
    case Merge::Drop:
        return false;
    case Merge::Replace:
        m_requests.pop_back();
        return true;
    case Merge::Append:
        break;
    }
    return true;
}

bool ZTPlayerRequestQueue::hasQueued(ZTPlayerRequestType type) const
{
    for (const ZTRef<ZTPlayerRequest> &request : m_requests) {
        if (request->type() == type)
            return true;
    }
    return false;
}

void ZTPlayerRequestQueue::releaseAll()
{
    m_requests.clear();
}
