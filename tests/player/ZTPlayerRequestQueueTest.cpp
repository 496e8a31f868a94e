#include "ZTPlayerRequest.h"
#include "ZTPlayerRequestQueue.h"
#include "ZTRef.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using Type = ZTPlayerRequestType;
using Types = std::vector<ZTPlayerRequestType>;

namespace {
// Counts its destructions, so a test sees every request die exactly once.
class CountedRequest : public ZTPlayerRequest {
public:
    CountedRequest(Type type, int64_t argument, std::atomic<int> *destroyed)
        : ZTPlayerRequest(type, argument), m_destroyed(destroyed)
    {
    }
    ~CountedRequest() override { ++*m_destroyed; }

private:
    std::atomic<int> *m_destroyed;
};

const char *typeName(Type type)
{
    static const char *const names[] = {"Play", "Seek",           "Stop",  "Pause", "Redraw",
                                        "Step", "NextVideoFrame", "Reset", "Exit"};
    const int code = static_cast<int>(type);
    return code >= 0 && code < 9 ? names[code] : "unknown";
}

// Posts like the player does: make, push, drop the caller's reference.
void post(ZTPlayerRequestQueue *queue, Type type, int64_t argument = 0)
{
    auto *request = new ZTPlayerRequest(type, argument);
    queue->push(request);
    request->release();
}

// Pops what is queued now (never blocks) and hands back the requests.
std::vector<ZTRef<ZTPlayerRequest>> drain(ZTPlayerRequestQueue *queue)
{
    std::vector<ZTRef<ZTPlayerRequest>> requests;
    for (int left = queue->count(); left > 0; --left)
        requests.push_back(ZTRef<ZTPlayerRequest>::adopt(queue->pop()));
    return requests;
}

ZTRef<ZTPlayerRequestQueue> newQueue()
{
    return ZTRef<ZTPlayerRequestQueue>::adopt(new ZTPlayerRequestQueue);
}
}

// Every cell of the merge rules, seen in what the queue holds afterwards:
// A keeps both, D keeps only the queued one, R keeps only the new one.
TEST(ZTPlayerRequestQueue, MergesEachNewTypeWithEachLastQueuedType)
{
    // Rows: new Play .. NextVideoFrame; columns: last queued Play .. Exit.
    const char *const expected[7] = {
        "DARRRRDDD", // Play
        "ARAARRADD", // Seek
        "RRDDRRRDD", // Stop
        "RADDAARDD", // Pause
        "DDDADDDDD", // Redraw
        "DDDARDDDD", // Step
        "RADDRRDDD", // NextVideoFrame
    };
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 9; ++column) {
            const Type newType = static_cast<Type>(row);
            const Type lastType = static_cast<Type>(column);
            SCOPED_TRACE(std::string("new ") + typeName(newType) + ", last " + typeName(lastType));
            auto queue = newQueue();
            auto last = ZTRef<ZTPlayerRequest>::adopt(new ZTPlayerRequest(lastType, 1));
            auto added = ZTRef<ZTPlayerRequest>::adopt(new ZTPlayerRequest(newType, 2));
            queue->push(last.get());
            queue->push(added.get());

            std::vector<ZTPlayerRequest *> want;
            switch (expected[row][column]) {
            case 'A':
                want = {last.get(), added.get()};
                break;
            case 'D':
                want = {last.get()};
                break;
            case 'R':
                want = {added.get()};
                break;
            }
            std::vector<ZTPlayerRequest *> got;
            for (auto &request : drain(queue.get()))
                got.push_back(request.get());
            EXPECT_EQ(got, want) << "expected " << expected[row][column];
        }
    }
}

TEST(ZTPlayerRequestQueue, UnknownTypesAreAppended)
{
    const Type unknown = static_cast<Type>(42);
    auto queue = newQueue();
    post(queue.get(), unknown);
    post(queue.get(), Type::Play);
    post(queue.get(), Type::Stop); // Stop after Play replaces it
    post(queue.get(), unknown);
    EXPECT_EQ(queue->queuedTypes(), (Types{unknown, Type::Stop, unknown}));
    EXPECT_EQ(ZTPlayerRequestQueue::coalesce(unknown, Type::Play), ZTPlayerRequestQueue::Merge::Append);
    EXPECT_EQ(ZTPlayerRequestQueue::coalesce(Type::Play, static_cast<Type>(-1)), ZTPlayerRequestQueue::Merge::Append);
}

TEST(ZTPlayerRequestQueue, RepeatedSeeksLeaveOnlyTheLastTarget)
{
    auto queue = newQueue();
    post(queue.get(), Type::Seek, 1000000);
    post(queue.get(), Type::Seek, 2000000);
    post(queue.get(), Type::Seek, 3000000);
    auto requests = drain(queue.get());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->type(), Type::Seek);
    EXPECT_EQ(requests[0]->argument(), 3000000);
}

TEST(ZTPlayerRequestQueue, NextVideoFrameIsDroppedWhileAnyStopIsQueued)
{
    auto queue = newQueue();
    post(queue.get(), Type::Stop);
    post(queue.get(), Type::Seek, 5); // Seek after Stop is appended
    post(queue.get(), Type::NextVideoFrame);
    EXPECT_EQ(queue->queuedTypes(), (Types{Type::Stop, Type::Seek}));

    // The same line without a Stop takes the frame request.
    auto other = newQueue();
    post(other.get(), Type::Pause);
    post(other.get(), Type::Seek, 5);
    post(other.get(), Type::NextVideoFrame);
    EXPECT_EQ(other->queuedTypes(), (Types{Type::Pause, Type::Seek, Type::NextVideoFrame}));
}

TEST(ZTPlayerRequestQueue, ResetAndExitEmptyTheQueueFirst)
{
    for (Type emptying : {Type::Reset, Type::Exit}) {
        SCOPED_TRACE(typeName(emptying));
        auto queue = newQueue();
        post(queue.get(), Type::Stop);
        post(queue.get(), Type::Seek, 7);
        post(queue.get(), Type::Pause);
        post(queue.get(), Type::Redraw);
        ASSERT_EQ(queue->queuedTypes(), (Types{Type::Stop, Type::Seek, Type::Pause, Type::Redraw}));
        post(queue.get(), emptying);
        EXPECT_EQ(queue->queuedTypes(), Types{emptying});
        // Even another emptying request replaces what is queued.
        post(queue.get(), Type::Exit);
        EXPECT_EQ(queue->queuedTypes(), Types{Type::Exit});
    }
}

TEST(ZTPlayerRequestQueue, PopsInArrivalOrder)
{
    auto queue = newQueue();
    post(queue.get(), Type::Seek, 1);
    post(queue.get(), Type::Pause);
    post(queue.get(), Type::Redraw);
    post(queue.get(), Type::Pause);
    post(queue.get(), Type::Seek, 5);
    Types types;
    std::vector<int64_t> arguments;
    for (auto &request : drain(queue.get())) {
        types.push_back(request->type());
        arguments.push_back(request->argument());
    }
    EXPECT_EQ(types, (Types{Type::Seek, Type::Pause, Type::Redraw, Type::Pause, Type::Seek}));
    EXPECT_EQ(arguments, (std::vector<int64_t>{1, 0, 0, 0, 5}));
    EXPECT_EQ(queue->count(), 0);
}

// Pops on another thread: the pop must still be waiting a while later, and
// must take exactly the request posted then.
static void expectPopWaitsForThePost(ZTPlayerRequestQueue *queue, Type type, int64_t argument)
{
    auto popped = std::async(std::launch::async, [queue] { return queue->pop(); });
    EXPECT_EQ(popped.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
    post(queue, type, argument);
    auto request = ZTRef<ZTPlayerRequest>::adopt(popped.get());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->type(), type);
    EXPECT_EQ(request->argument(), argument);
    EXPECT_EQ(queue->count(), 0);
}

TEST(ZTPlayerRequestQueue, PopWaitsForAPushFromAnotherThread)
{
    auto queue = newQueue();
    expectPopWaitsForThePost(queue.get(), Type::Seek, 9);
}

// Every push wakes the worker, also one that was merged away; the worker
// then finds nothing new and must wait again rather than return empty-handed.
TEST(ZTPlayerRequestQueue, WakeUpsForDroppedRequestsLeadToAnotherWait)
{
    auto queue = newQueue();
    post(queue.get(), Type::Play);
    post(queue.get(), Type::Play);   // dropped, but the worker is woken twice
    post(queue.get(), Type::Redraw); // dropped after Play as well
    auto first = ZTRef<ZTPlayerRequest>::adopt(queue->pop());
    EXPECT_EQ(first->type(), Type::Play);
    expectPopWaitsForThePost(queue.get(), Type::Pause, 0);
}

TEST(ZTPlayerRequestQueue, NullPushQueuesNothing)
{
    auto queue = newQueue();
    queue->push(nullptr);
    post(queue.get(), Type::Stop);
    queue->push(nullptr);
    EXPECT_EQ(queue->queuedTypes(), Types{Type::Stop});
}

TEST(ZTPlayerRequestQueue, ReleasesEveryRequestExactlyOnce)
{
    std::atomic<int> destroyed{0};
    auto *queue = new ZTPlayerRequestQueue;
    auto push = [&](Type type, int64_t argument) {
        auto *request = new CountedRequest(type, argument, &destroyed);
        queue->push(request);
        request->release();
    };

    push(Type::Seek, 1);
    EXPECT_EQ(destroyed, 0) << "a queued request is kept alive by the queue";
    push(Type::Seek, 2); // replaces the first seek
    EXPECT_EQ(destroyed, 1);
    push(Type::Play, 0);
    push(Type::Play, 0); // dropped: only the caller held it
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(queue->count(), 2);

    push(Type::Reset, 0); // empties the queue
    EXPECT_EQ(destroyed, 4);
    ZTPlayerRequest *reset = queue->pop();
    EXPECT_EQ(reset->retainCount(), 1) << "pop hands over the queue's reference";
    reset->release();
    EXPECT_EQ(destroyed, 5);

    push(Type::Stop, 0);
    push(Type::Seek, 3);
    queue->clear();
    EXPECT_EQ(destroyed, 7);
    EXPECT_EQ(queue->count(), 0);

    push(Type::Pause, 0);
    push(Type::Seek, 4);
    queue->release(); // the queue's own end frees what is left
    EXPECT_EQ(destroyed, 9);
}

TEST(ZTPlayerRequestQueue, ConcurrentPushersAndOneWorkerLoseAndLeakNothing)
{
    std::atomic<int> made{0};
    std::atomic<int> destroyed{0};
    auto *queue = new ZTPlayerRequestQueue;

    std::atomic<int> handled{0};
    std::thread worker([&] {
        for (;;) {
            ZTPlayerRequest *request = queue->pop();
            const bool exit = request->type() == Type::Exit;
            ++handled;
            request->release();
            if (exit)
                return;
        }
    });
    std::vector<std::thread> pushers;
    for (int p = 0; p < 3; ++p) {
        pushers.emplace_back([&, p] {
            for (int i = 0; i < 3000; ++i) {
                auto *request = new CountedRequest(static_cast<Type>((i + p) % 7), i, &destroyed);
                ++made;
                queue->push(request);
                request->release();
            }
        });
    }
    for (auto &pusher : pushers)
        pusher.join();
    auto *exit = new CountedRequest(Type::Exit, 0, &destroyed);
    ++made;
    queue->push(exit);
    exit->release();
    worker.join();

    EXPECT_GE(handled.load(), 1);
    EXPECT_EQ(queue->count(), 0);
    queue->release();
    EXPECT_EQ(destroyed.load(), made.load());
}
