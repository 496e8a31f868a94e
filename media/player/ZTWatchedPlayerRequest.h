#pragma once

#include "ZTPlayerRequest.h"

#include <atomic>
#include <memory>

// A request whose poster can tell when it is gone: executed by the worker,
// or dropped, replaced or cleared by the queue. Either way nothing will act
// on it any more, so whoever waits for its effect can stop waiting.
class ZTWatchedPlayerRequest : public ZTPlayerRequest {
public:
    explicit ZTWatchedPlayerRequest(ZTPlayerRequestType type)
        : ZTPlayerRequest(type), m_gone(std::make_shared<std::atomic<bool>>(false))
    {
    }
    ~ZTWatchedPlayerRequest() override { m_gone->store(true); }

    // Stays valid after the request itself is gone.
    std::shared_ptr<const std::atomic<bool>> goneFlag() const { return m_gone; }

private:
    // Set at construction; the flag itself is atomic, any thread.
    std::shared_ptr<std::atomic<bool>> m_gone;
};
