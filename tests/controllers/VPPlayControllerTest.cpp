/*
 * Tests of the play controller's volume (stepping, direct setting, stored value), its time text,
 * the merging of transform steps and the filter text they become, the half-second spacing of
 * progress signals, and commands given without media. Fixture tests share `m_controller` and
 * `m_log`, whose counters record emitted signals and are read only after the event loop has run.
 * Progress tests swap in `fakeClock` through `setProgressClock`, so the spacing depends only on
 * `fakeNowMs`.
 */
#include "PlayControllerTestSupport.h"

#include "VPMedia.h"
#include "VPTransformChain.h"
#include "ZTFilterGraph.h"

#include <cstdio>

using playtest::recordOf;

using playtest::fakeClock;
using playtest::fakeNowMs;

TEST_F(PlayControllerTest, VolumeStaysWithinItsRangeAndSignalsEachChange)
{
    // Steps change volume by 0.1 and stop at 0.0 and 1.5: {1.45, 1} would reach 1.55 and is held
    // at 1.5, and {1.0, -2} gives 0.8.
    struct Case {
        double start;
        int steps; // positive: increases, negative: decreases
        double expected;
    };
    const Case cases[] = {
        {1.45, 1, 1.5}, {1.45, 2, 1.5}, {0.05, -1, 0.0}, {0.1, -1, 0.0}, {1.0, -2, 0.8}, {0.0, 1, 0.1},
    };
    for (const Case &c : cases) {
        m_controller->setVolume(c.start);
        // Cleared after the starting `setVolume` so that only the steps' signals count; {1.45, 2}
        // expects two signals even though the second step leaves the value at 1.5.
        m_log->volumeChanges = 0;
        for (int i = 0; i < std::abs(c.steps); ++i)
            c.steps > 0 ? m_controller->increaseVolume() : m_controller->decreaseVolume();
        QCoreApplication::processEvents();
        EXPECT_NEAR(m_controller->getVolume(), c.expected, 1e-9) << c.start << " steps " << c.steps;
        // The Qt property must report the same value as `getVolume`.
        EXPECT_NEAR(m_controller->property("volume").toDouble(), c.expected, 1e-9);
        EXPECT_EQ(m_log->volumeChanges, std::abs(c.steps));
    }

    // Set directly (the slider, the desktop's controls): clamped, and heard
    // of (the speaker icon, the store) only when it changes.
    const struct {
        double set;
        double expected;
        int notices;
    } sets[] = {{0.7, 0.7, 1}, {0.7, 0.7, 0}, {40, 1.5, 1}, {-3, 0.0, 1}, {std::nan(""), 1.0, 1}, {1.0, 1.0, 0}};
    for (const auto &set : sets) {
        m_log->volumeChanges = 0;
        m_controller->setVolume(set.set);
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(m_controller->getVolume(), set.expected) << set.set;
        EXPECT_EQ(m_log->volumeChanges, set.notices) << set.set;
    }
}

TEST_F(PlayControllerTest, VolumeIsStoredAndReadBackByTheNextController)
{
    m_controller->setVolume(0.7);
    EXPECT_TRUE(m_controller->serialize());
    EXPECT_DOUBLE_EQ(VPSettings::settings().value("VPPlayerVolumeKey").toDouble(), 0.7);
    // A freshly built controller starts from the value `serialize` just stored under
    // "VPPlayerVolumeKey".
    EXPECT_DOUBLE_EQ(VPPlayController().getVolume(), 0.7);

    // A new user hears the file's own level; what an earlier run stored is
    // kept when the slider can show it, brought within 0..1.5 when not.
    const struct {
        QVariant stored;
        double expected;
    } cases[] = {
        {QVariant(), 1.0}, {QStringLiteral("loud"), 1.0}, {1.5, 1.5}, {40.0, 1.5}, {-2.0, 0.0},
        {0.0, 0.0},        {QStringLiteral("inf"), 1.0},
    };
    for (const auto &c : cases) {
        // An invalid `QVariant` stands for a user with no stored volume, so the key is removed
        // rather than written.
        if (c.stored.isValid())
            VPSettings::settings().setValue("VPPlayerVolumeKey", c.stored);
        else
            VPSettings::settings().remove("VPPlayerVolumeKey");
        // Absent, non-numeric and "inf" values give 1.0; out-of-range numbers are clamped, 40 to
        // 1.5 and -2 to 0.0.
        EXPECT_DOUBLE_EQ(VPPlayController().getVolume(), c.expected) << c.stored.toString().toStdString();
    }
}

TEST(PlayControllerTimeText, FormatsHoursMinutesSeconds)
{
    const struct {
        int64_t microseconds;
        const char *text;
    } cases[] = {
        {3725000000LL, "01:02:05"},  {-1, "00:00:00"},
        {-7200000000LL, "00:00:00"}, {0, "00:00:00"},
        {59999999, "00:00:59"},      {360000000000LL, "100:00:00"},
    };
    // 3725000000 µs is 3725 s, i.e. 1 h 2 min 5 s; negatives show as zero, and hours are not
    // capped at two digits (360000 s gives "100:00:00").
    for (const auto &c : cases)
        EXPECT_EQ(VPPlayController::timeText(c.microseconds).toStdString(), c.text) << c.microseconds;
}

TEST(PlayControllerTransforms, StepsMergeWithTheLastOne)
{
    using Step = VPTransformChain::Step;
    const Step right{VPTransformChain::Rotate, 90};
    const Step left{VPTransformChain::Rotate, 270};
    const Step hflip{VPTransformChain::FlipHorizontal, 0};
    const Step vflip{VPTransformChain::FlipVertical, 0};
    const struct {
        const char *name;
        QList<Step> commands;
        QList<Step> chain;
    } cases[] = {
        {"right right left", {right, right, left}, {right}},
        {"right left", {right, left}, {{VPTransformChain::Rotate, 0}}},
        {"four rights", {right, right, right, right}, {{VPTransformChain::Rotate, 0}}},
        {"hflip twice", {hflip, hflip}, {}},
        {"hflip vflip", {hflip, vflip}, {hflip, vflip}},
        {"hflip vflip vflip", {hflip, vflip, vflip}, {hflip}},
        {"right hflip right", {right, hflip, right}, {right, hflip, right}},
        {"left hflip hflip left", {left, hflip, hflip, left}, {{VPTransformChain::Rotate, 180}}},
    };
    // A rotation adds its angle to an immediately preceding rotation modulo 360 (90+90+270 = 450
    // leaves 90). A sum of 0 keeps a Rotate 0 step, while two equal flips in a row vanish. In
    // "left hflip hflip left" the flips cancel, so the two lefts meet and give 180.
    for (const auto &c : cases) {
        VPTransformChain chain;
        for (const Step &step : c.commands)
            chain.add(step);
        EXPECT_EQ(chain.steps(), c.chain) << c.name;
    }
}

TEST_F(PlayControllerTest, TheChainBecomesOneFilterPerStepWithTheSizeAfterEachRotation)
{
    auto record = recordOf(clip("wiring_2s.mp4", "clip.mp4"));
    auto media = ZTRef<VPMedia>::adopt(new VPMedia(record.get()));
    ASSERT_TRUE(media->isOpen());
    // Graphs are built for the pictures the player was given.
    auto *source = static_cast<ZTVideoPlayerDataSource *>(media.get());
    ZTVideoFrame *first = nullptr;
    ASSERT_EQ(source->nextVideoFrame(&first), ZTPullResult::Frame);
    first->release();
    const ZTVideoDescription *description = source->videoDescription();
    ASSERT_NE(description, nullptr);

    using Step = VPTransformChain::Step;
    const struct {
        QList<Step> chain;
        const char *text;
    } cases[] = {
        {{{VPTransformChain::Rotate, 90}}, "rotate=90*PI/180:ow=120:oh=160"},
        {{{VPTransformChain::Rotate, 180}}, "rotate=180*PI/180:ow=160:oh=120"},
        {{{VPTransformChain::Rotate, 0}}, "rotate=0*PI/180:ow=160:oh=120"},
        {{{VPTransformChain::Rotate, 90}, {VPTransformChain::FlipHorizontal, 0}, {VPTransformChain::Rotate, 270}},
         "rotate=90*PI/180:ow=120:oh=160,hflip,rotate=270*PI/180:ow=160:oh=120"},
        {{{VPTransformChain::FlipVertical, 0}, {VPTransformChain::FlipHorizontal, 0}}, "vflip,hflip"},
    };
    // The source is 160x120; each rotate gets the size produced by the step before it, so 90 swaps
    // to 120x160 and the later 270 swaps back to 160x120.
    for (const auto &c : cases) {
        VPTransformChain chain;
        for (const Step &step : c.chain)
            chain.add(step);
        auto graph = ZTRef<ZTFilterGraph>::adopt(chain.newGraph(description));
        ASSERT_TRUE(graph) << c.text;
        ASSERT_TRUE(graph->configure()) << c.text;
        EXPECT_STREQ(graph->description(), c.text);
    }
    // An empty chain builds no graph at all.
    EXPECT_EQ(VPTransformChain().newGraph(description), nullptr);
}

TEST_F(PlayControllerTest, ProgressSignalsAreSpacedHalfASecondApart)
{
    m_controller->setProgressClock(&fakeClock);
    // A record without a playable file: the engine stays silent, so every
    // event comes from this test.
    auto record = recordOf(QUrl::fromLocalFile(pathOf("gone.mp4")));
    // Sent before any record is loaded, so it must leave the record's position untouched.
    m_controller->onPlayProgress(m_controller->asPlayer(), 9000000);
    ASSERT_TRUE(m_controller->loadMedia(record.get()));
    EXPECT_EQ(record->position(), 0) << "a progress without a record is ignored";

    const struct {
        qint64 nowMs;
        int64_t positionUs;
        bool emits;
    } calls[] = {
        {100000, 3000000, true}, {100200, 3200000, false}, {100500, 3500000, false},
        {100501, 3600000, true}, {101002, 4100000, true},  {101003, 4200000, false},
    };
    QList<int> expectedSeconds;
    // A signal goes out only when more than 500 ms have passed since the last one: 100500 is
    // exactly 500 ms after 100000 and stays silent, 100501 emits, and 101002 emits 501 ms later.
    for (const auto &call : calls) {
        fakeNowMs = call.nowMs;
        m_controller->onPlayProgress(m_controller->asPlayer(), call.positionUs);
        // The record's position is updated on every call, whether or not a signal is emitted.
        EXPECT_EQ(record->position(), static_cast<float>(call.positionUs)) << call.nowMs;
        if (call.emits)
            expectedSeconds.append(static_cast<int>(call.positionUs / 1000000));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(m_log->seconds, expectedSeconds);
    EXPECT_EQ(m_log->fractions.size(), expectedSeconds.size());
}

TEST_F(PlayControllerTest, CommandsWithoutMediaDoNothing)
{
    const QStringList snapshotsBefore = QDir(VPSettings::snapshotPath()).entryList(QDir::Files);
    // The player's worker announces itself when it starts, on its own
    // thread: a reset waits for the worker, so its words are out before the
    // capture starts.
    m_controller->asPlayer()->setDataSource(nullptr);
    // Flushes output already buffered so it does not leak into the capture.
    fflush(stdout);
    testing::internal::CaptureStdout();
    m_controller->play();
    m_controller->setProgress(0.5);
    m_controller->setProgress(7);
    m_controller->forward();
    m_controller->backward();
    m_controller->rotateRight();
    m_controller->saveSnapshot();
    m_controller->pause();
    m_controller->stop();
    // Even the out-of-range `setProgress(7)` prints nothing here, unlike with media loaded, where
    // out-of-range seeks print an error line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(m_controller->hasMedia());
    EXPECT_FALSE(m_controller->isPlaying());
    EXPECT_FALSE(m_controller->loadSubtitle(pathOf("any.srt")));
    EXPECT_EQ(m_controller->playingTime(), "");
    EXPECT_EQ(m_controller->totalTime(), "");
    EXPECT_EQ(m_controller->fileName(), "");
    EXPECT_EQ(m_controller->playingMediaName(), "");
    EXPECT_EQ(m_controller->asPlayerProgress(), 0.0);
    EXPECT_EQ(m_controller->asPlayer()->state(), 0);
    // The snapshot folder must hold exactly the files it had before: without media, no snapshot is
    // written.
    EXPECT_EQ(QDir(VPSettings::snapshotPath()).entryList(QDir::Files), snapshotsBefore);
}
