#pragma once

#include "ZTObject.h"
#include "ZTPlayerRequestType.h"
#include "ZTRef.h"

#include <deque>
#include <vector>

class ZTCriticalSection;
class ZTEvent;
class ZTPlayerRequest;

// The player's command queue. Any thread pushes; the worker pops, blocking
// while it is empty. Pushes are merged with the last queued request so that a
// burst of commands never piles up: a repeated frame request is dropped, a
// newer seek replaces a queued one, Reset and Exit empty the queue.
class ZTPlayerRequestQueue : public ZTObject {
public:
    enum class Merge { Append, Drop, Replace };

    ZTPlayerRequestQueue();
    ~ZTPlayerRequestQueue() override;

    // Queues the request (taking its own reference) unless it is merged away;
    // null queues nothing. Always wakes the worker.
    void push(ZTPlayerRequest *request);
    // Takes the oldest request out, waiting while there is none; the caller
    // receives the queue's reference.
    ZTPlayerRequest *pop();
    // Releases every queued request.
    void clear();

    // What happens to a new request when the last queued one has lastType.
    static Merge coalesce(ZTPlayerRequestType newType, ZTPlayerRequestType lastType);

    int count() const;
    // The types of the queued requests, oldest first.
    std::vector<ZTPlayerRequestType> queuedTypes() const;

private:
    ZTPlayerRequestQueue(const ZTPlayerRequestQueue &) = delete;
    ZTPlayerRequestQueue &operator=(const ZTPlayerRequestQueue &) = delete;

    // Applies the merge rules with the lock held; true when the request is to be appended.
    bool admit(ZTPlayerRequest *request);
    bool hasQueued(ZTPlayerRequestType type) const;
    void releaseAll();

    // Handed to the caller by pop. Guarded by m_lock.
    std::deque<ZTRef<ZTPlayerRequest>> m_requests;
    // Signalled on push; pop waits on it. Safe from any thread.
    ZTRef<ZTEvent> m_event;
    ZTRef<ZTCriticalSection> m_lock;
};
