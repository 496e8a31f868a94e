/*
 * Tests ZTEvent as a counting signal: each setEvent is kept until one wait consumes it, a timed
 * wait on an unset event returns 0 once its time runs out, and a set from one thread wakes a
 * waiter blocked without limit on another.
 */
#include "ZTEvent.h"

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
// Whole milliseconds, truncated by duration_cast, so the lower bounds below leave a few
// milliseconds of slack.
milliseconds elapsedSince(steady_clock::time_point start)
{
    return duration_cast<milliseconds>(steady_clock::now() - start);
}
}

TEST(ZTEvent, SetBeforeWaitIsRememberedAndCounted)
{
    auto *event = new ZTEvent;
    event->setEvent();
    event->setEvent();
    EXPECT_EQ(event->waitEvent(ZTWaitInfinite), 0);
    EXPECT_EQ(event->waitEvent(ZTWaitInfinite), 0);

    // Both sets are consumed: a third wait blocks until its time-out.
    auto start = steady_clock::now();
    // waitEvent returns 0 both when signalled and when timed out, so only the elapsed time shows
    // that this wait really blocked.
    EXPECT_EQ(event->waitEvent(150), 0);
    EXPECT_GE(elapsedSince(start).count(), 140);
    event->release();
}

TEST(ZTEvent, TimedWaitOnUnsetEventReturnsZeroAfterTimeout)
{
    auto *event = new ZTEvent;
    auto start = steady_clock::now();
    EXPECT_EQ(event->waitEvent(100), 0);
    EXPECT_GE(elapsedSince(start).count(), 95);
    event->release();
}

TEST(ZTEvent, SetWakesAnInfiniteWaiterOnAnotherThread)
{
    auto *event = new ZTEvent;
    auto waiter = std::async(std::launch::async, [event] { return event->waitEvent(ZTWaitInfinite); });
    // After 50 ms the waiter must still be blocked, so the wait cannot return before the set.
    EXPECT_EQ(waiter.wait_for(milliseconds(50)), std::future_status::timeout);
    event->setEvent();
    ASSERT_EQ(waiter.wait_for(seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiter.get(), 0);
    event->release();
}

TEST(ZTEvent, ZTWaitInfiniteIsAllOnes)
{
    EXPECT_EQ(ZTWaitInfinite, 4294967295u);
}
