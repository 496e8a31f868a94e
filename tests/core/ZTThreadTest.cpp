/*
 * Tests ZTThread's life cycle. start runs the overridden run once on a new thread with the given
 * argument. A second start prints a notice and still returns true without running again. join
 * waits for the body, and releasing a running thread lets the body finish on its own.
 * startDetached runs a plain function with an argument, and ZTEvent is the handshake between the
 * test and the thread bodies.
 */
#include "ZTEvent.h"
#include "ZTThread.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

namespace {
class CountingThread : public ZTThread {
public:
    // Atomic, because run writes these on the worker thread while the test reads them.
    std::atomic<int> runs{0};
    std::atomic<void *> seenArgument{nullptr};
    void run(void *argument) override
    {
        seenArgument = argument;
        ++runs;
    }
};

struct DetachedProbe {
    std::atomic<int> calls{0};
    ZTEvent *done = nullptr;
};

void detachedBody(void *argument)
{
    auto *probe = static_cast<DetachedProbe *>(argument);
    ++probe->calls;
    probe->done->setEvent();
}
}

TEST(ZTThread, StartRunsBodyOnceWithArgumentAndSecondStartOnlyWarns)
{
    auto *thread = new CountingThread;
    int token = 0;
    ASSERT_TRUE(thread->start(&token));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(thread->start(&token));
    std::fflush(stdout);
    // The notice has no newline, so stdout is flushed before the capture is read.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "allready start....");
    thread->join();
    EXPECT_EQ(thread->runs, 1);
    EXPECT_EQ(thread->seenArgument.load(), &token);
    thread->release();
}

TEST(ZTThread, JoinBeforeStartReturnsAtOnce)
{
    auto *thread = new CountingThread;
    thread->join();
    EXPECT_EQ(thread->runs, 0);
    thread->release();
}

TEST(ZTThread, ReleasingARunningThreadLetsItFinishDetached)
{
    struct Probe {
        ZTEvent *started = new ZTEvent;
        std::atomic<bool> finished{false};
    };
    struct SlowThread : ZTThread {
        void run(void *argument) override
        {
            // Only the argument is used: the object is gone by the time it ends.
            auto *probe = static_cast<Probe *>(argument);
            probe->started->setEvent();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            probe->finished = true;
        }
    };
    Probe probe;
    auto *thread = new SlowThread;
    ASSERT_TRUE(thread->start(&probe));
    // Waits until run has begun, so the release below happens while the body is still sleeping.
    probe.started->waitEvent(10000);
    thread->release();
    // Polls for up to 500 × 10 ms = 5 s for the detached body to finish.
    for (int i = 0; i < 500 && !probe.finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(probe.finished);
    probe.started->release();
}

TEST(ZTThread, StartDetachedRunsFunctionOnceWithArgument)
{
    DetachedProbe probe;
    probe.done = new ZTEvent;
    ZTThread::startDetached(&detachedBody, &probe);
    probe.done->waitEvent(10000);
    // Give a wrongly repeated call the chance to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(probe.calls, 1);
    probe.done->release();
}
