#include "PlayerFixture.h"

#include "ZTAudioFrame.h"
#include "ZTVideoFrame.h"

#include <algorithm>
#include <future>

using Kind = RecordingDelegate::Kind;
using State = ZTPlayerState;
using Type = ZTPlayerRequestType;

namespace {
class PlayerRobustness : public PlayerFixture {};

class PlayerWithoutSound : public PlayerFixture {
protected:
    const char *audioDriver() const override { return "nonexistent"; }
};

// Runs pause() on its own thread; the caller checks whether it came back.
std::future<void> pauseAsync(ZTVideoPlayerControl *control)
{
    return std::async(std::launch::async, [control] { control->pause(); });
}

bool returned(std::future<void> &call)
{
    // A safety limit only: a pause that is stuck never returns at all.
    return call.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

// A player of its own, playing, whose worker waits inside the source for
// as long as the test likes.
struct BlockedPlayer {
    ScriptedSource source{ScriptedSource::evenTimes(10 * Second, FrameInterval), 0, 10 * Second};
    ZTVideoPlayerControl *player = new ZTVideoPlayerControl;

    BlockedPlayer()
    {
        source.closeGate(3);
        player->setDataSource(&source);
        player->play();
    }
    ~BlockedPlayer()
    {
        source.openGate();
        player->release();
    }
    bool blocked()
    {
        return waitUntil([&] { return source.fetchWaitingAtGate(); });
    }
    void push(Type type)
    {
        auto *request = new ZTPlayerRequest(type);
        player->requestQueue()->push(request);
        request->release();
    }
};

// A delegate that offers a block of its own, at a level of its own, for every
// audio block pulled, and answers as the test sets it.
class PlayerWithOfferingDelegate : public PlayerFixture {
protected:
    static constexpr int16_t OfferedLevel = 3000;
    struct OfferingDelegate : RecordingDelegate {
        std::atomic<int> answer{0};
        std::atomic<int> offers{0};
        int onAudioFrame(ZTVideoPlayerControl *, ZTAudioFrame *frame, ZTAudioFrame **replacement) override
        {
            *replacement = makeAudioFrame(frame->presentationTime(), ScriptedSource::AudioBlockSamples, OfferedLevel);
            ++offers;
            return answer.load();
        }
    };
    bool heard(int16_t level) const
    {
        const std::vector<int16_t> samples = audio->samples();
        return std::find(samples.begin(), samples.end(), level) != samples.end();
    }
    OfferingDelegate offering;
};

bool queued(ZTVideoPlayerControl *control, Type type)
{
    for (Type queuedType : control->requestQueue()->queuedTypes()) {
        if (queuedType == type)
            return true;
    }
    return false;
}
}

// A machine without sound still plays to the end: the audio is taken at
// the pace it would be heard, and the end is reported once.
TEST_F(PlayerWithoutSound, PlaybackStillReachesItsEndOnce)
{
    struct Case {
        const char *name;
        bool video;
    } cases[] = {{"audio only", false}, {"audio and video", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t length = 1200000;
        const int endsBefore = delegate.count(Kind::Ended);
        const int picturesBefore = output->pictureCount();
        ScriptedSource *source = makeSource(
            c.video ? ScriptedSource::evenTimes(length, FrameInterval) : std::vector<int64_t>{}, length, length);
        testing::internal::CaptureStderr();
        load(source);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("Could not initialize SDL - "), std::string::npos) << errors;
        const int64_t start = steadyUs();
        ASSERT_EQ(control->play(), 0);
        ASSERT_TRUE(delegate.waitFor(Kind::Ended, endsBefore + 1));
        EXPECT_GT(steadyUs() - start, length - 250000) << "the audio is consumed at the pace of playback";
        EXPECT_TRUE(source->audioAtEnd());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(delegate.count(Kind::Ended), endsBefore + 1);
        EXPECT_EQ(control->state(), static_cast<int>(State::Stopped));
        if (c.video) {
            EXPECT_EQ(source->picturesHandedOut(), output->pictureCount() - picturesBefore);
        }
    }
}

TEST_F(PlayerRobustness, PauseWaitsForTheWorkerAndReportsPaused)
{
    ScriptedSource *source =
        makeSource(ScriptedSource::evenTimes(10 * Second, FrameInterval), 10 * Second, 10 * Second);
    load(source);
    control->play();
    ASSERT_TRUE(waitForState(State::Playing));
    control->pause();
    EXPECT_EQ(control->state(), static_cast<int>(State::Paused));
    EXPECT_TRUE(delegate.waitFor(Kind::Paused));
}

// When the queue merges the Pause away, nothing would ever confirm it.
TEST_F(PlayerRobustness, PauseReturnsWhenItsRequestIsDroppedBehindAnotherCommand)
{
    for (Type last : {Type::Stop, Type::Pause, Type::Reset, Type::Exit}) {
        SCOPED_TRACE(static_cast<int>(last));
        BlockedPlayer blocked;
        ASSERT_TRUE(blocked.blocked());
        blocked.push(last);
        auto call = pauseAsync(blocked.player);
        ASSERT_TRUE(returned(call));
        EXPECT_TRUE(blocked.source.fetchWaitingAtGate()) << "pause returned without the worker's help";
    }
}

TEST_F(PlayerRobustness, PauseReturnsWhenItsRequestIsReplacedOrCleared)
{
    for (Type later : {Type::Play, Type::Reset, Type::Exit}) {
        SCOPED_TRACE(static_cast<int>(later));
        BlockedPlayer blocked;
        ASSERT_TRUE(blocked.blocked());
        auto call = pauseAsync(blocked.player);
        ASSERT_TRUE(waitUntil([&] { return queued(blocked.player, Type::Pause); }));
        EXPECT_EQ(call.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
            << "a queued pause waits for the worker";
        blocked.push(later);
        EXPECT_FALSE(queued(blocked.player, Type::Pause));
        ASSERT_TRUE(returned(call));
        EXPECT_TRUE(blocked.source.fetchWaitingAtGate()) << "pause returned without the worker's help";
    }
}

TEST_F(PlayerRobustness, PauseReturnsWhenTheWorkerIsGone)
{
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(10 * Second, FrameInterval), 0, 10 * Second);
    load(source);
    control->play();
    ASSERT_TRUE(waitForState(State::Playing));
    post(Type::Exit);
    ASSERT_TRUE(waitUntil([&] { return control->requestQueue()->count() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto call = pauseAsync(control);
    EXPECT_TRUE(returned(call));
    EXPECT_EQ(control->requestQueue()->queuedTypes(), std::vector<ZTPlayerRequestType>{Type::Pause})
        << "the pause was posted; nobody is left to execute it";
}

TEST_F(PlayerRobustness, PlayAfterSeekingBackPlaysEndedVideoAgain)
{
    const std::vector<int64_t> pictures = ScriptedSource::evenTimes(5 * FrameInterval, FrameInterval);
    ScriptedSource *source = makeSource(pictures, 0, 5 * FrameInterval);
    load(source);
    control->play();
    ASSERT_TRUE(delegate.waitFor(Kind::Ended));
    control->seek(0);
    ASSERT_TRUE(waitForState(State::Paused));
    const int64_t replayAt = steadyUs();
    ASSERT_EQ(control->play(), 0);
    ASSERT_TRUE(delegate.waitFor(Kind::Ended, 2));
    const int64_t endedAt = delegate.events().back().atUs;
    std::vector<int64_t> replayed;
    for (const auto &picture : presentedSince(replayAt)) {
        if (picture.arrivalUs <= endedAt)
            replayed.push_back(picture.frameTimeUs);
    }
    EXPECT_EQ(replayed, std::vector<int64_t>(pictures.begin() + 1, pictures.end()))
        << "every picture after the first (shown by the seek) plays before the end";
}

// Audio outlasts the video; seeking back while still playing must bring
// the pictures back, not leave them frozen.
TEST_F(PlayerRobustness, SeekingBackWhilePlayingRestartsEndedVideo)
{
    ScriptedSource *source =
        makeSource(ScriptedSource::evenTimes(8 * FrameInterval, FrameInterval), 10 * Second, 10 * Second);
    load(source);
    control->play();
    ASSERT_TRUE(waitUntil([&] { return source->pictureFetches() > 8; })); // the video has ended
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t seekAt = steadyUs();
    control->seek(0);
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &picture : presentedSince(seekAt)) {
            if (picture.frameTimeUs == 4 * FrameInterval)
                return true;
        }
        return false;
    }));
    EXPECT_EQ(control->state(), static_cast<int>(State::Playing));
    EXPECT_EQ(delegate.count(Kind::Ended), 0);
}

// Paced by the wall clock, a resumed picture must not be treated as late
// by the time spent paused.
TEST_F(PlayerRobustness, ResumingWithoutAnAudioClockDoesNotRushOrDrop)
{
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(2 * Second, FrameInterval), 0, 2 * Second);
    load(source);
    control->play();
    ASSERT_TRUE(waitUntil([&] { return output->pictureCount() >= 10; }));
    control->pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const int64_t resumedAt = steadyUs();
    ASSERT_EQ(control->play(), 0);
    ASSERT_TRUE(delegate.waitFor(Kind::Ended));

    EXPECT_EQ(output->pictureCount(), 50);
    EXPECT_EQ(source->picturesHandedOut(), output->pictureCount()) << "no picture is dropped after the pause";
    const auto shown = presentedSince(resumedAt);
    ASSERT_GE(shown.size(), 20u);
    for (const auto &picture : shown) {
        const int64_t due = shown.front().arrivalUs + (picture.frameTimeUs - shown.front().frameTimeUs);
        // Late is the machine; early would be rushing to catch up the pause.
        EXPECT_GE(picture.arrivalUs, due - 10000) << "picture " << picture.frameTimeUs;
    }
}

// Sources that never deliver must neither spin the worker nor hold up the
// commands that follow.
// A block decoded before a backward seek must not move the clock: the
// source is a slow audio decoder, caught in the middle of a block of the old
// place when the seek comes.
TEST_F(PlayerRobustness, AnAudioBlockOfTheOldPlaceDoesNotMoveTheClockAfterABackwardSeek)
{
    const int64_t length = 10 * Second;
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(length, FrameInterval), length, length);
    load(source);
    control->play();
    ASSERT_TRUE(waitUntil([&] { return control->position() >= 1500000; }));
    source->closeAudioGate();
    ASSERT_TRUE(waitUntil([&] { return source->audioWaitingAtGate(); }));
    const int64_t target = 200000;
    const int64_t seekAt = steadyUs();
    control->seek(target);
    // The slow block comes out a little later, whether the seek waits for it
    // or not.
    std::thread decoder([source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        source->openAudioGate();
    });
    const bool sought = waitUntil([&] { return !source->seekTargets().empty(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    decoder.join();
    control->pause();
    ASSERT_TRUE(sought);

    // From the picture at the target on (a picture or two of the old place
    // may still come before the seek is executed), every picture is shown:
    // none of them counts as late.
    std::vector<int64_t> after;
    for (const auto &shown : presentedSince(seekAt)) {
        if (shown.frameTimeUs == target || !after.empty())
            after.push_back(shown.frameTimeUs);
    }
    ASSERT_FALSE(after.empty()) << "the picture at the target is shown";
    EXPECT_GE(after.size(), 15u) << "pictures go on from the target";
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_EQ(after[i], after[i - 1] + FrameInterval) << "picture " << i;
    // Nor does the position leap back to the old place.
    for (const auto &event : delegate.events()) {
        if (event.kind == Kind::Progress && event.atUs > seekAt) {
            EXPECT_LT(event.value, target + 1200000);
        }
    }
}

TEST_F(PlayerRobustness, ASourceThatNeverDeliversIsAskedCalmlyAndGivesWay)
{
    struct Case {
        int answer;
        const char *message;
    } cases[] = {{-1, "Warning:next video failed\n"}, {0, "Warning:next video failed 2\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedSource *source = makeSource({0}, 0, 10 * Second);
        source->videoOverride = [&](ZTVideoFrame **) { return c.answer; };
        testing::internal::CaptureStdout();
        control->setDataSource(source);
        control->play();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int before = source->pictureFetches();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const int perSecond = source->pictureFetches() - before;
        const int endsBefore = delegate.count(Kind::Ended);
        control->stop();
        const bool stopped = delegate.waitFor(Kind::Ended, endsBefore + 1);
        control->setDataSource(nullptr);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(stopped) << "the stop went ahead";
        EXPECT_GT(perSecond, 0);
        EXPECT_LT(perSecond, 2000) << "the worker must not spin on the source";
        EXPECT_NE(printed.find(c.message), std::string::npos);
    }
}

TEST_F(PlayerRobustness, AnAudioSourceThatNeverDeliversDoesNotHoldTheDevice)
{
    ScriptedSource *source = makeSource({0}, 10 * Second, 10 * Second);
    source->audioOverride = [](ZTAudioFrame **) { return -1; };
    load(source);
    control->play();
    ASSERT_TRUE(waitUntil([&] { return source->audioCalls() > 100; }));
    // Unloading closes the device on its own thread; the player's end waits
    // for that, which needs the device callback to come back.
    control->setDataSource(nullptr);
    EXPECT_EQ(control->state(), static_cast<int>(State::None));
}

// Pictures wait a little for the first sound to be heard; sound that never
// comes must not make every picture wait again (which would play a picture
// every quarter second): they go on at the file's pace by the wall clock.
TEST_F(PlayerRobustness, PicturesKeepTheirPaceWhenTheSoundNeverComes)
{
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(2 * Second, FrameInterval), 2 * Second, 2 * Second);
    source->audioOverride = [](ZTAudioFrame **) { return -1; };
    load(source);
    const int64_t playAt = steadyUs();
    control->play();
    const int64_t last = 2 * Second - FrameInterval;
    ASSERT_TRUE(waitUntil([&] { return !presentedTimes().empty() && presentedTimes().back() == last; }));
    const auto shown = presentedSince(playAt);
    ASSERT_GE(shown.size(), 10u);
    // A pace, not a speed limit: twice the span the pictures cover.
    const int64_t wallSpan = shown.back().arrivalUs - shown.front().arrivalUs;
    const int64_t mediaSpan = shown.back().frameTimeUs - shown.front().frameTimeUs;
    EXPECT_LT(wallSpan, 2 * mediaSpan) << shown.size() << " pictures";
}

TEST_F(PlayerRobustness, AStormOfCommandsLeavesPlaybackRunning)
{
    ScriptedSource *source =
        makeSource(ScriptedSource::evenTimes(60 * Second, FrameInterval), 60 * Second, 60 * Second);
    load(source);
    control->play();
    stormOfCommands(500, 59 * Second, 20240611);
}

TEST_F(PlayerRobustness, LoadingAndUnloadingRepeatedlyLeavesNothingBehind)
{
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(2 * Second, FrameInterval), 2 * Second, 2 * Second);
    for (int cycle = 0; cycle < 50; ++cycle) {
        load(source);
        if (cycle % 5 == 0) {
            control->play();
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        control->setDataSource(nullptr);
        EXPECT_EQ(control->audioOutput(), nullptr);
    }
    EXPECT_EQ(control->state(), static_cast<int>(State::None));
    // The fixture checks that every frame was released once the player is gone.
}

// An offered block is played only when the delegate answers 0, and released
// either way (the fixture counts the frames still alive at its end).
TEST_F(PlayerWithOfferingDelegate, AnOfferedAudioBlockIsPlayedOnlyWhenTakenAndAlwaysReleased)
{
    struct Case {
        const char *name;
        int answer;
        bool offeredHeard;
    } cases[] = {{"declined", -1, false}, {"taken", 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        offering.answer.store(c.answer);
        control->setDelegate(&offering);
        ScriptedSource *source = makeSource({}, 10 * Second, 10 * Second);
        load(source);
        const int offersBefore = offering.offers.load();
        control->play();
        ASSERT_TRUE(waitUntil([&] { return offering.offers.load() >= offersBefore + 10; }));
        const int16_t playedLevel = c.offeredHeard ? OfferedLevel : ScriptedSource::AudioLevel;
        EXPECT_TRUE(waitUntil([&] { return heard(playedLevel); })) << "the blocks played reach the device";
        EXPECT_EQ(heard(OfferedLevel), c.offeredHeard);
        // No pull reaches the delegate once the source is gone.
        control->setDataSource(nullptr);
        control->setDelegate(&delegate);
    }
}
