#include "ZTReferenceTimeManager.h"
#include "ZTReferenceTimeManagerQT.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
// A clock whose wall time the test sets, to check the anchoring arithmetic.
class ManualClock : public ZTReferenceTimeManager {
public:
    explicit ManualClock(bool *destroyed = nullptr) : m_destroyed(destroyed) {}
    ~ManualClock() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    int64_t currentTime() override { return now; }

    int64_t now = 0;

private:
    bool *m_destroyed;
};

int64_t microsecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}
}

TEST(ZTReferenceTimeManager, TimeRunsOnFromTheLastAnchor)
{
    ManualClock clock;
    clock.now = 1700000000000000;
    EXPECT_EQ(clock.time(), 1700000000000000) << "unanchored, time is the wall time";

    clock.setTime(5000000);
    EXPECT_EQ(clock.time(), 5000000);
    clock.now += 250000;
    EXPECT_EQ(clock.time(), 5250000);

    // A new anchor replaces the old one, also backwards and below zero.
    clock.setTime(-40000);
    clock.now += 1000;
    EXPECT_EQ(clock.time(), -39000);
}

TEST(ZTReferenceTimeManager, OwnerCanDeleteThroughTheBase)
{
    bool destroyed = false;
    std::unique_ptr<ZTReferenceTimeManager> clock(new ManualClock(&destroyed));
    clock.reset();
    EXPECT_TRUE(destroyed);
}

TEST(ZTReferenceTimeManagerQT, CurrentTimeIsTheMonotonicClockInMicroseconds)
{
    using std::chrono::steady_clock;
    ZTReferenceTimeManagerQT clock;
    const int64_t before = microsecondsBetween(steady_clock::time_point(), steady_clock::now());
    const int64_t now = clock.currentTime();
    const int64_t after = microsecondsBetween(steady_clock::time_point(), steady_clock::now());
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    // Finer than the millisecond: successive readings mostly differ.
    std::vector<int64_t> readings;
    for (int i = 0; i < 50; ++i) {
        readings.push_back(clock.currentTime());
        std::this_thread::sleep_for(std::chrono::microseconds(150));
    }
    int notWholeMilliseconds = 0;
    for (size_t i = 1; i < readings.size(); ++i) {
        EXPECT_GE(readings[i], readings[i - 1]) << "never backwards";
        notWholeMilliseconds += readings[i] % 1000 != 0;
    }
    EXPECT_GT(notWholeMilliseconds, 0);
}

TEST(ZTReferenceTimeManagerQT, TimeFollowsTheWallClockFromTheAnchor)
{
    using std::chrono::steady_clock;
    // The same clock as the readings around it; a little slack for the
    // arithmetic's truncation.
    const int64_t slack = 2;
    const int64_t anchor = 42000000;
    ZTReferenceTimeManagerQT clock;

    const auto beforeAnchor = steady_clock::now();
    clock.setTime(anchor);
    const auto afterAnchor = steady_clock::now();
    const int64_t right = clock.time();
    const auto afterFirstRead = steady_clock::now();
    EXPECT_GE(right, anchor - slack);
    EXPECT_LE(right, anchor + microsecondsBetween(beforeAnchor, afterFirstRead) + slack);

    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const auto beforeRead = steady_clock::now();
    const int64_t later = clock.time();
    const auto afterRead = steady_clock::now();

    // The advance lies between the shortest and the longest span the two
    // readings can have been apart.
    const int64_t advance = later - anchor;
    EXPECT_GE(advance, microsecondsBetween(afterAnchor, beforeRead) - slack);
    EXPECT_LE(advance, microsecondsBetween(beforeAnchor, afterRead) + slack);
}
