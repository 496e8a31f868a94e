#include "PlayerFixture.h"

#include "ZTAudioFrame.h"
#include "ZTVideoFrame.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>

using Kind = RecordingDelegate::Kind;
using State = ZTPlayerState;
using Type = ZTPlayerRequestType;

namespace {
class PlayerControl : public PlayerFixture {
protected:
    // Plays ten seconds of pictures until the worker waits inside the
    // source for its third picture.
    ScriptedSource *playingAtTheGate()
    {
        ScriptedSource *source = makeSource(ScriptedSource::evenTimes(10 * Second, FrameInterval), 0, 10 * Second);
        source->closeGate(3);
        load(source);
        control->play();
        EXPECT_TRUE(waitUntil([&] { return source->fetchWaitingAtGate(); }));
        return source;
    }
};

int indexOf(const std::vector<RecordingDelegate::Event> &events, Kind kind, int64_t value = -1)
{
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == kind && (value < 0 || events[i].value == value))
            return static_cast<int>(i);
    }
    return -1;
}
}

TEST_F(PlayerControl, WithoutASourceCommandsAreRefusedAndNothingIsPosted)
{
    EXPECT_EQ(control->play(), -1);
    EXPECT_EQ(control->seek(2 * Second), -1);
    control->stop();
    control->pause();
    EXPECT_EQ(control->requestQueue()->count(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(delegate.events().empty()) << "a posted command would have reached the delegate";
    EXPECT_EQ(output->pictureCount() + output->clearCount(), 0);
    EXPECT_EQ(control->state(), static_cast<int>(State::None));
    EXPECT_EQ(control->saveSnapshot((testOutputDir() + "/none.png").toUtf8().constData()), -1);
}

TEST_F(PlayerControl, PlayWhilePlayingIsRefused)
{
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(10 * Second, FrameInterval), 0, 10 * Second);
    load(source);
    EXPECT_EQ(control->state(), static_cast<int>(State::Paused));
    EXPECT_EQ(control->play(), 0);
    ASSERT_TRUE(waitForState(State::Playing));
    EXPECT_EQ(control->play(), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(delegate.count(Kind::Started), 1);
}

TEST_F(PlayerControl, QuickSeeksWhileTheWorkerIsBusyLeaveOnlyTheLast)
{
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(10 * Second, FrameInterval), 0, 10 * Second);
    source->closeGate(2);
    load(source);
    control->step(); // the worker now waits inside the source
    ASSERT_TRUE(waitUntil([&] { return source->fetchWaitingAtGate(); }));
    EXPECT_EQ(control->seek(1 * Second), 0);
    EXPECT_EQ(control->seek(2 * Second), 0);
    EXPECT_EQ(control->seek(3 * Second), 0);
    EXPECT_EQ(control->requestQueue()->queuedTypes(), std::vector<ZTPlayerRequestType>{Type::Seek});
    source->openGate();
    ASSERT_TRUE(waitUntil([&] { return !source->seekTargets().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return !presentedTimes().empty() && presentedTimes().back() == 3 * Second; }));
    EXPECT_EQ(source->seekTargets(), std::vector<int64_t>{3 * Second});
}

TEST_F(PlayerControl, ASeekToExactlyTheVideoDurationStops)
{
    const int64_t duration = 10 * FrameInterval;
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(duration, FrameInterval), 0, duration);
    load(source);
    control->play();
    ASSERT_TRUE(waitUntil([&] { return output->pictureCount() >= 3; }));
    control->seek(duration);
    ASSERT_TRUE(delegate.waitFor(Kind::Ended));
    // The stop shows the first picture again.
    ASSERT_TRUE(waitUntil([&] { return presentedTimes().back() == 0; }));

    EXPECT_EQ(control->state(), static_cast<int>(State::Stopped));
    EXPECT_EQ(control->position(), 0);
    const auto events = delegate.events();
    const int progressAtEnd = indexOf(events, Kind::Progress, duration);
    ASSERT_GE(progressAtEnd, 0) << "progress reports the duration";
    EXPECT_LT(progressAtEnd, indexOf(events, Kind::Ended));
    EXPECT_EQ(source->seekTargets(), std::vector<int64_t>{0}) << "the end is not sought; the stop rewinds";
    EXPECT_EQ(delegate.count(Kind::Ended), 1);
}

// The audio clock stands still at the end of the only block of sound (the
// source has no more for now, and what has been heard stays the clock), so
// the lateness of each picture is exact. The first picture after play is on
// time: the first is shown however late (see below), the others are judged.
TEST_F(PlayerControl, APictureUpToAThresholdLateIsShownAndALaterOneDropped)
{
    const int64_t audioTime = 10 * Second;
    const int64_t audioEnd = audioTime + 10000; // 441 samples at 44.1 kHz
    const int64_t justInTime = audioEnd - ZTVideoPlayerControl::DiscardThresholdUs;
    const int64_t tooLate = justInTime - 1;
    ScriptedSource *source = makeSource({0, audioEnd, justInTime, tooLate}, 20 * Second, 20 * Second);
    std::atomic<bool> audioGiven{false};
    source->audioOverride = [&](ZTAudioFrame **frame) {
        if (audioGiven.exchange(true))
            return ZTPullResult::NothingNow;
        *frame = makeAudioFrame(audioTime, 441, 100);
        return ZTPullResult::Frame;
    };
    source->closeGate(2);
    load(source);

    testing::internal::CaptureStdout();
    control->play();
    const bool pulled = waitUntil([&] { return source->audioCalls() >= 2; });
    // The device plays the block within a period or two; then the clock
    // stands at its end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    source->openGate();
    const bool ended = waitUntil([&] { return source->pictureFetches() >= 5; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(pulled && ended);

    EXPECT_EQ(presentedTimes(), (std::vector<int64_t>{0, audioEnd, justInTime}));
    const size_t at = printed.find("slow(discard)--");
    ASSERT_NE(at, std::string::npos) << printed;
    EXPECT_NEAR(std::atof(printed.c_str() + at + 15), -0.100001, 1e-7);
    EXPECT_EQ(printed.find("slow(discard)--", at + 1), std::string::npos) << "only one picture is dropped";
}

// The first picture after playback starts or resumes is shown however
// late: here its decoding takes so long that the sound runs on far past it.
// The picture after it, still late, is dropped as any late one.
TEST_F(PlayerControl, TheFirstPictureAfterAStartOrAMoveIsShownHoweverLate)
{
    const int64_t target = 5 * Second;
    struct Case {
        const char *name;
        // Starts playback so that the worker waits at the source's gate for
        // the first picture after the start or move; returns its time.
        std::function<int64_t(ScriptedSource *)> start;
    };
    const Case cases[] = {
        {"play after opening",
         [&](ScriptedSource *source) {
             source->closeGate(2);
             control->play();
             return FrameInterval;
         }},
        {"resume after a pause",
         [&](ScriptedSource *source) {
             const int shownBefore = output->pictureCount();
             control->play();
             EXPECT_TRUE(waitUntil([&] { return output->pictureCount() >= shownBefore + 5; }));
             // Paced by the sound by now, so no picture is held back for later.
             control->pause();
             // Pictures come in order from 0: next is the one after those handed out.
             const int64_t next = source->picturesHandedOut() * FrameInterval;
             source->closeGate(source->pictureFetches() + 1);
             control->play();
             return next;
         }},
        {"play after a seek while paused",
         [&](ScriptedSource *source) {
             control->seek(target);
             EXPECT_TRUE(waitUntil([&] { return presentedTimes().back() == target; }));
             source->closeGate(source->pictureFetches() + 1);
             control->play();
             return target + FrameInterval;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource *source =
            makeSource(ScriptedSource::evenTimes(10 * Second, FrameInterval), 10 * Second, 10 * Second);
        load(source);
        const size_t before = output->presentations().size();
        const int64_t first = c.start(source);
        ASSERT_TRUE(waitUntil([&] { return source->fetchWaitingAtGate(); }));
        const int gated = source->pictureFetches();
        const int64_t heardPast = first + ZTVideoPlayerControl::DiscardThresholdUs + 300000;
        ASSERT_TRUE(waitUntil([&] { return control->position() >= heardPast; }));
        source->openGate();
        // Once the worker fetches another, it has judged the one after the first.
        ASSERT_TRUE(waitUntil([&] { return source->pictureFetches() >= gated + 2; }));
        control->pause();

        const std::vector<int64_t> all = presentedTimes();
        const std::vector<int64_t> shown(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        const auto wasShown = [&](int64_t time) { return std::find(shown.begin(), shown.end(), time) != shown.end(); };
        EXPECT_TRUE(wasShown(first)) << "the first picture, at " << first << " us, is shown";
        EXPECT_FALSE(wasShown(first + FrameInterval)) << "the picture after it, still late, is dropped";
    }
}

// A seek while playing holds the sound until the first picture at the new
// place is decoded (here: until its fetch is let through), so the sound
// does not run on without it; then the sound goes on from there, and the
// pictures after the first are on time, not dropped.
TEST_F(PlayerControl, ASeekWhilePlayingHoldsTheSoundUntilItsFirstPictureIsIn)
{
    const int64_t target = 5 * Second;
    ScriptedSource *source =
        makeSource(ScriptedSource::evenTimes(10 * Second, FrameInterval), 10 * Second, 10 * Second);
    load(source);
    const int shownBefore = output->pictureCount();
    control->play();
    ASSERT_TRUE(waitUntil([&] { return output->pictureCount() >= shownBefore + 5; }));
    source->closeGate(source->pictureFetches() + 1);
    ASSERT_TRUE(waitUntil([&] { return source->fetchWaitingAtGate(); }));
    control->seek(target);
    // The picture of the old place goes by; the first at the target waits.
    const int oldPlace = source->pictureFetches();
    source->passOneAtGate();
    ASSERT_TRUE(waitUntil([&] { return source->pictureFetches() == oldPlace + 1 && source->fetchWaitingAtGate(); }));
    const size_t before = output->presentations().size();

    // Held: the sound stays at the target while the picture is missing.
    EXPECT_FALSE(
        waitUntil([&] { return control->position() > target + ZTVideoPlayerControl::DiscardThresholdUs; }, 600))
        << "the sound ran on to " << control->position() << " us without its picture";
    source->openGate();
    ASSERT_TRUE(waitUntil([&] { return control->position() > target + 300000; }))
        << "the sound goes on once the picture is in";
    ASSERT_TRUE(waitUntil([&] { return source->pictureFetches() >= oldPlace + 8; }));
    control->pause();

    const std::vector<int64_t> all = presentedTimes();
    const std::vector<int64_t> shown(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    for (int64_t time : {target, target + FrameInterval, target + 2 * FrameInterval, target + 3 * FrameInterval}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), time), shown.end())
            << "the picture at " << time << " us is shown";
    }
}

// Pictures more than a second ahead are waited for in short slices, which
// is how a seek made meanwhile is noticed at once.
TEST_F(PlayerControl, AFarPictureIsWaitedForAndASeekCutsTheWaitShort)
{
    const int64_t far = FrameInterval + 5 * Second / 2;
    ScriptedSource *source = makeSource({0, FrameInterval, far, far + FrameInterval}, 0, 3 * Second);
    load(source);
    control->play();
    ASSERT_TRUE(waitUntil([&] { return presentedTimes().size() >= 4; }));
    auto shown = output->presentations();
    const int64_t waited = shown[2].arrivalUs - shown[1].arrivalUs;
    EXPECT_GE(waited, far - FrameInterval - 10000) << "the far picture waits for its time";

    control->stop();
    ASSERT_TRUE(delegate.waitFor(Kind::Ended, 2));
    control->play();
    ASSERT_TRUE(waitUntil([&] { return presentedTimes().back() == FrameInterval; }));
    const int64_t nearShownAt = output->presentations().back().arrivalUs;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int64_t seekAt = steadyUs();
    control->seek(0);
    ASSERT_TRUE(waitUntil([&] { return source->lastSeekAtUs() > seekAt; }));
    EXPECT_LT(source->lastSeekAtUs(), nearShownAt + (far - FrameInterval))
        << "the seek ran before the far picture was due, not after waiting for it";
    for (const auto &picture : presentedSince(seekAt))
        EXPECT_FALSE(picture.frameTimeUs == far && picture.arrivalUs < source->lastSeekAtUs());
}

TEST_F(PlayerControl, APictureFetchedWhileSeekingIsDroppedWithoutProgress)
{
    ScriptedSource *source = playingAtTheGate();
    control->seek(5 * Second);
    source->openGate(); // hands out the picture at 80 ms, after the seek was asked
    ASSERT_TRUE(waitUntil([&] {
        const auto times = presentedTimes();
        return !times.empty() && times.back() >= 5 * Second + 2 * FrameInterval;
    }));
    control->pause();
    for (int64_t time : presentedTimes())
        EXPECT_NE(time, 2 * FrameInterval);
    for (int64_t value : delegate.progressValues())
        EXPECT_NE(value, 2 * FrameInterval);
}

// Each kind of media reports its end once, when its last stream ends.
TEST_F(PlayerControl, TheEndIsReportedExactlyOnce)
{
    struct Case {
        const char *name;
        bool video;
        int64_t audio;
    } cases[] = {{"audio only", false, 600000}, {"video only", true, 0}, {"audio and video", true, 600000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int endsBefore = delegate.count(Kind::Ended);
        ScriptedSource *source = makeSource(
            c.video ? ScriptedSource::evenTimes(600000, FrameInterval) : std::vector<int64_t>{}, c.audio, 600000);
        load(source);
        EXPECT_EQ(control->audioOutput() != nullptr, c.audio > 0);
        ASSERT_EQ(control->play(), 0);
        ASSERT_TRUE(delegate.waitFor(Kind::Ended, endsBefore + 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(delegate.count(Kind::Ended), endsBefore + 1);
        EXPECT_EQ(control->state(), static_cast<int>(State::Stopped));
        if (c.audio > 0) {
            EXPECT_TRUE(source->audioAtEnd()) << "the end waits for the last audio";
        }
        if (c.video) {
            EXPECT_EQ(presentedTimes().back(), 600000 - FrameInterval) << "the end waits for the last picture";
        }
    }
}

TEST_F(PlayerControl, StopRewindsShowsTheFirstPictureAndReportsTheEnd)
{
    ScriptedSource *source =
        makeSource(ScriptedSource::evenTimes(10 * Second, FrameInterval), 10 * Second, 10 * Second);
    load(source);
    control->play();
    ASSERT_TRUE(waitUntil([&] { return output->pictureCount() >= 6; }));
    control->stop();
    ASSERT_TRUE(delegate.waitFor(Kind::Ended));
    ASSERT_TRUE(waitUntil([&] { return presentedTimes().back() == 0; }));
    EXPECT_EQ(control->state(), static_cast<int>(State::Stopped));
    EXPECT_EQ(control->position(), 0);
    EXPECT_EQ(source->seekTargets(), std::vector<int64_t>{0});
    const int shown = output->pictureCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(output->pictureCount(), shown) << "nothing plays after a stop";
}

// A Stop that replaces a queued Seek: the seek is never executed, and
// nothing may keep treating the player as seeking (which drops every picture
// and reports no progress).
TEST_F(PlayerControl, AStopThatReplacesAQueuedSeekEndsTheSeeking)
{
    ScriptedSource *source = playingAtTheGate();
    control->seek(5 * Second);
    control->stop();
    EXPECT_EQ(control->requestQueue()->queuedTypes(), std::vector<ZTPlayerRequestType>{Type::Stop});
    source->openGate();
    ASSERT_TRUE(delegate.waitFor(Kind::Ended));
    ASSERT_TRUE(waitForState(State::Stopped));
    const size_t progressBefore = delegate.progressValues().size();
    const int picturesBefore = output->pictureCount();
    ASSERT_EQ(control->play(), 0);
    EXPECT_TRUE(waitUntil([&] { return output->pictureCount() >= picturesBefore + 10; })) << "pictures are shown";
    EXPECT_GT(delegate.progressValues().size(), progressBefore) << "progress is reported";
    EXPECT_TRUE(source->seekTargets() == std::vector<int64_t>{0}) << "only the stop's rewind";
}

// Frame steps while paused: one picture on, one back (the source is moved
// to just before the picture on show), never back past the first; and when
// playing resumes after steps forward, the source is moved to the picture on
// show so that the sound starts there too.
TEST_F(PlayerControl, FrameStepsMoveOnePictureAndPlayingResumesTheSoundAtThePicture)
{
    ScriptedSource *source =
        makeSource(ScriptedSource::evenTimes(10 * Second, FrameInterval), 10 * Second, 10 * Second);
    load(source);
    const auto stepTo = [&](bool forward, int64_t expected) {
        const int before = output->pictureCount();
        forward ? control->step() : control->stepBackward();
        EXPECT_TRUE(waitUntil([&] { return output->pictureCount() > before; }));
        EXPECT_EQ(presentedTimes().back(), expected) << (forward ? "forward" : "back");
    };
    stepTo(true, FrameInterval);
    stepTo(true, 2 * FrameInterval);
    stepTo(true, 3 * FrameInterval);
    stepTo(false, 2 * FrameInterval);
    stepTo(false, FrameInterval);
    stepTo(false, 0);
    EXPECT_EQ(source->seekTargets(),
              (std::vector<int64_t>{3 * FrameInterval - 1, 2 * FrameInterval - 1, FrameInterval - 1}));
    const int shown = output->pictureCount();
    control->stepBackward();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(output->pictureCount(), shown) << "nothing before the first picture";
    EXPECT_EQ(control->position(), 0);

    stepTo(true, FrameInterval);
    stepTo(true, 2 * FrameInterval);
    EXPECT_EQ(control->position(), 2 * FrameInterval);
    ASSERT_EQ(control->play(), 0);
    ASSERT_TRUE(waitUntil([&] { return source->seekTargets().size() == 4; }));
    EXPECT_EQ(source->seekTargets().back(), 2 * FrameInterval) << "sound and picture start together";
    ASSERT_TRUE(waitUntil([&] { return presentedTimes().back() >= 6 * FrameInterval; }));
    control->pause();
}

// Steps past the last picture keep it on show.
TEST_F(PlayerControl, AStepPastTheLastPictureKeepsItOnShow)
{
    ScriptedSource *source = makeSource({0, FrameInterval}, 0, 2 * FrameInterval);
    load(source);
    control->step();
    ASSERT_TRUE(waitUntil([&] { return output->pictureCount() == 2; }));
    control->step();
    ASSERT_TRUE(waitUntil([&] { return source->pictureFetches() == 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(output->clearCount(), 0);
    EXPECT_EQ(presentedTimes().back(), FrameInterval);
    EXPECT_EQ(control->saveSnapshot((testOutputDir() + "/last.png").toUtf8().constData()), 0);
}

TEST_F(PlayerControl, RedrawDeliversTheLastPictureOrNothing)
{
    post(Type::Redraw);
    ASSERT_TRUE(waitUntil([&] { return output->clearCount() == 1; }));
    EXPECT_EQ(output->pictureCount(), 0);

    ScriptedSource *source = makeSource({0, FrameInterval, 2 * FrameInterval}, 0, Second);
    load(source);
    control->step();
    ASSERT_TRUE(waitUntil([&] { return output->pictureCount() == 2; }));
    post(Type::Redraw);
    ASSERT_TRUE(waitUntil([&] { return output->pictureCount() == 3; }));
    EXPECT_EQ(presentedTimes(), (std::vector<int64_t>{0, FrameInterval, FrameInterval}));
    EXPECT_EQ(source->pictureFetches(), 2) << "a redraw fetches nothing";
}

TEST_F(PlayerControl, WithoutOutputsPicturesAreStillPacedAndKept)
{
    RecordingDelegate quiet;
    ScriptedSource source(ScriptedSource::evenTimes(12 * FrameInterval, FrameInterval), 0, 12 * FrameInterval);
    auto *bare = new ZTVideoPlayerControl;
    bare->setDelegate(&quiet);
    bare->setDataSource(&source);
    const QString snapshot = testOutputDir() + "/no-outputs.png";
    ASSERT_TRUE(waitUntil([&] { return bare->saveSnapshot(snapshot.toUtf8().constData()) == 0; }));
    const int64_t start = steadyUs();
    bare->play();
    ASSERT_TRUE(quiet.waitFor(Kind::Ended));
    // The first picture came with loading; the eleven after it span ten intervals.
    EXPECT_GE(steadyUs() - start, 10 * FrameInterval - 20000) << "pictures are paced";
    EXPECT_EQ(source.picturesHandedOut(), 12);
    EXPECT_EQ(bare->position(), 11 * FrameInterval);
    EXPECT_EQ(bare->saveSnapshot(snapshot.toUtf8().constData()), 0);
    EXPECT_TRUE(QFileInfo(snapshot).size() > 0);
    bare->release();
}

TEST_F(PlayerControl, AudioAndVideoEndingTogetherReportTheEndOnce)
{
    const int64_t length = 12 * FrameInterval;
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(length, FrameInterval), length, length);
    load(source);
    for (int run = 1; run <= 6; ++run) {
        SCOPED_TRACE(run);
        control->seek(0);
        ASSERT_EQ(control->play(), 0);
        ASSERT_TRUE(delegate.waitFor(Kind::Ended, run));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(delegate.count(Kind::Ended), run);
        ASSERT_TRUE(waitForState(State::Stopped));
    }
}

TEST_F(PlayerControl, TwentyFivePicturesASecondArePresentedOnTime)
{
    const int64_t length = 4 * Second;
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(length, FrameInterval), 0, length);
    load(source);
    const int64_t playAt = steadyUs();
    control->play();
    ASSERT_TRUE(delegate.waitFor(Kind::Ended));

    const auto shown = presentedSince(playAt);
    EXPECT_EQ(output->pictureCount(), 100);
    EXPECT_EQ(source->picturesHandedOut(), output->pictureCount()) << "no picture is dropped";
    ASSERT_GE(shown.size(), 90u);
    // A busy machine may show a picture late, but a picture shown before its
    // time means the pacing itself is wrong. The lateness is only recorded.
    int64_t earliest = 0;
    int64_t latest = 0;
    for (const auto &picture : shown) {
        const int64_t due = shown.front().arrivalUs + (picture.frameTimeUs - shown.front().frameTimeUs);
        earliest = std::max(earliest, due - picture.arrivalUs);
        latest = std::max(latest, picture.arrivalUs - due);
    }
    RecordProperty("worstLatenessUs", static_cast<int>(latest));
    EXPECT_LT(earliest, 10000) << "no picture is shown before its time";
}
