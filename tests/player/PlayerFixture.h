#pragma once

#include "PlayerTestSupport.h"

#include "ZTCountingVideoOutput.h"
#include "ZTPlayerRequest.h"
#include "ZTPlayerRequestQueue.h"
#include "ZTVideoPlayerControl.h"

#include <memory>
#include <random>

#include <gtest/gtest.h>

// A player with a recording delegate and one counting output, its audio on
// SDL's disk driver (real-time pace) unless a test asks for another driver.
class PlayerFixture : public testing::Test {
protected:
    void SetUp() override
    {
        audio = std::make_unique<SdlAudioScope>(audioDriver());
        control = new ZTVideoPlayerControl;
        control->setDelegate(&delegate);
        output = std::make_unique<ZTCountingVideoOutput>(control);
    }
    void TearDown() override
    {
        control->release();
        output.reset();
        sources.clear();
        EXPECT_EQ(liveTestFrames.load(), 0) << "every frame handed to the player is released";
        audio.reset();
    }
    virtual const char *audioDriver() const { return "disk"; }

    // A source kept alive until the player is gone.
    ScriptedSource *makeSource(std::vector<int64_t> pictureTimes, int64_t audioLengthUs, int64_t durationUs)
    {
        sources.push_back(std::make_unique<ScriptedSource>(std::move(pictureTimes), audioLengthUs, durationUs));
        return sources.back().get();
    }
    // Loads source and waits for its first picture (when it has pictures).
    void load(ScriptedSource *source)
    {
        const int before = output->pictureCount() + output->clearCount();
        control->setDataSource(source);
        ASSERT_TRUE(waitUntil([&] { return output->pictureCount() + output->clearCount() > before; }));
    }
    void post(ZTPlayerRequestType type, int64_t argument = 0)
    {
        auto *request = new ZTPlayerRequest(type, argument);
        control->requestQueue()->push(request);
        request->release();
    }
    bool waitForState(ZTPlayerState state)
    {
        return waitUntil([&] { return control->state() == static_cast<int>(state); });
    }
    // Presentations that arrived after a moment on the steady clock.
    std::vector<ZTCountingVideoOutput::Presentation> presentedSince(int64_t sinceUs)
    {
        std::vector<ZTCountingVideoOutput::Presentation> later;
        for (const auto &shown : output->presentations()) {
            if (shown.arrivalUs >= sinceUs)
                later.push_back(shown);
        }
        return later;
    }
    // Seeks, pauses and plays in random order from this thread, with short
    // random gaps; then plays and expects pictures to keep coming.
    void stormOfCommands(int commands, int64_t latestTarget, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> command(0, 3);
        std::uniform_int_distribution<int64_t> target(0, latestTarget);
        std::uniform_int_distribution<int> gapUs(0, 4000);
        for (int i = 0; i < commands; ++i) {
            const int which = command(random);
            if (which <= 1)
                control->seek(target(random));
            else if (which == 2)
                control->pause();
            else
                control->play();
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
        }
        control->seek(0);
        control->play();
        ASSERT_TRUE(waitUntil([&] { return control->state() == static_cast<int>(ZTPlayerState::Playing); }));
        const int shown = output->pictureCount();
        EXPECT_TRUE(waitUntil([&] { return output->pictureCount() >= shown + 10; })) << "pictures keep coming";
        EXPECT_EQ(control->state(), static_cast<int>(ZTPlayerState::Playing));
    }
    std::vector<int64_t> presentedTimes()
    {
        std::vector<int64_t> times;
        for (const auto &shown : output->presentations())
            times.push_back(shown.frameTimeUs);
        return times;
    }

    std::unique_ptr<SdlAudioScope> audio;
    RecordingDelegate delegate;
    std::vector<std::unique_ptr<ScriptedSource>> sources;
    ZTVideoPlayerControl *control = nullptr;
    std::unique_ptr<ZTCountingVideoOutput> output;
};

constexpr int64_t Second = 1000000;
constexpr int64_t FrameInterval = 40000; // 25 pictures per second
