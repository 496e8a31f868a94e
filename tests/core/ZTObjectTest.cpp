/*
 * Tests the intrusive reference count that ZTObject gives its subclasses: a new object starts with
 * one reference, retain and release move the count, and the last release deletes it. CountedObject
 * bumps a caller's atomic in its destructor, so each test sees exactly when and how often deletion
 * happens. ZTRef wraps the count through adopt, share and take. The critical section is also
 * released by count, and is checked for re-entry by its owner.
 */
#include "ZTCriticalSection.h"
#include "ZTObject.h"
#include "ZTRef.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
// Counts destructions, so a test can see that an object died exactly once.
class CountedObject : public ZTObject {
public:
    explicit CountedObject(std::atomic<int> *destroyed) : m_destroyed(destroyed) {}
    ~CountedObject() override { ++*m_destroyed; }

private:
    // Not owned: it points at a counter on the test's stack, which outlives the object.
    std::atomic<int> *m_destroyed;
};
}

TEST(ZTObject, NewObjectHoldsOneReferenceAndDiesOnLastRelease)
{
    std::atomic<int> destroyed{0};
    auto *object = new CountedObject(&destroyed);
    EXPECT_EQ(object->retainCount(), 1);
    object->retain();
    EXPECT_EQ(object->retainCount(), 2);
    object->release();
    EXPECT_EQ(destroyed, 0);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ZTObject, ConcurrentRetainReleaseDestroysOnce)
{
    std::atomic<int> destroyed{0};
    auto *object = new CountedObject(&destroyed);
    const int threads = 8;
    const int rounds = 20000;
    // Each worker gets its own reference up front, so the count can't reach zero while others
    // still churn.
    for (int i = 0; i < threads; ++i)
        object->retain();
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([object] {
            for (int r = 0; r < rounds; ++r) {
                object->retain();
                object->release();
            }
            object->release();
        });
    }
    for (auto &worker : workers)
        worker.join();
    EXPECT_EQ(destroyed, 0);
    // Once every worker drops its reference, only the creation reference is left.
    EXPECT_EQ(object->retainCount(), 1);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ZTObject, CopyStartsWithItsOwnReference)
{
    std::atomic<int> destroyed{0};
    auto *original = new CountedObject(&destroyed);
    original->retain();
    // Copying doesn't copy the count: the copy starts at 1 and the original keeps its 2.
    auto *copy = new CountedObject(*original);
    EXPECT_EQ(copy->retainCount(), 1);
    copy->release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(original->retainCount(), 2);
    original->release();
    original->release();
    EXPECT_EQ(destroyed, 2);
}

TEST(ZTRef, ReleasesOnScopeExitAndTakeHandsBack)
{
    std::atomic<int> destroyed{0};
    {
        auto ref = ZTRef<CountedObject>::adopt(new CountedObject(&destroyed));
        // share retains, while adopt takes over the creation reference. Both are dropped at scope
        // exit, bringing the count to 0.
        auto shared = ZTRef<CountedObject>::share(ref.get());
        EXPECT_EQ(ref->retainCount(), 2);
    }
    EXPECT_EQ(destroyed, 1);

    CountedObject *kept = nullptr;
    {
        auto ref = ZTRef<CountedObject>::adopt(new CountedObject(&destroyed));
        // take hands the reference out without releasing it, so scope exit leaves the object
        // alive.
        kept = ref.take();
    }
    EXPECT_EQ(destroyed, 1);
    kept->release();
    EXPECT_EQ(destroyed, 2);
}

TEST(ZTCriticalSection, IsReentrantAndExcludesOtherThreads)
{
    auto *section = new ZTCriticalSection;
    section->lock();
    section->lock();
    bool otherGotIt = true;
    // tryLock from another thread must fail while this thread holds the section, twice over.
    std::thread other([&] { otherGotIt = section->tryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    section->unlock();
    std::thread stillHeld([&] { otherGotIt = section->tryLock(); });
    stillHeld.join();
    EXPECT_FALSE(otherGotIt) << "one unlock of two must keep the section held";
    section->unlock();
    std::thread free([&] {
        otherGotIt = section->tryLock();
        if (otherGotIt)
            section->unlock();
    });
    free.join();
    EXPECT_TRUE(otherGotIt);
    section->release();
}
