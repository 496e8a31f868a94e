#include "DiskAudioGrowth.h"
#include "PlayerFixture.h"
#include "TestFixtures.h"
#include "ZTDemuxerPlayerSource.h"

#include <algorithm>

using Kind = RecordingDelegate::Kind;
using State = ZTPlayerState;

namespace {
class PlayerWithFiles : public PlayerFixture {};
}

// The whole path: decoding, the audio output with its resampler, pictures
// paced by the audio clock. The clock is checked against what reached SDL's
// disk driver, which writes at real-time pace: no picture is shown before
// its sound could have been heard. A busy machine may make sound or pictures
// late (the driver writes silence when no sound is ready, late pictures are
// dropped), never early, so nothing here depends on how busy it is.
TEST_F(PlayerWithFiles, PlaysARealClipToItsEndOnTimeWithSound)
{
    ZTDemuxerPlayerSource file(fixturePathUtf8("av_5s.mp4"));
    ASSERT_TRUE(file.isOpen());
    RecordingDelegate events;
    auto *player = new ZTVideoPlayerControl;
    player->setDelegate(&events);
    ZTCountingVideoOutput screen(player);
    DiskAudioGrowth written(audio->file());
    player->setDataSource(&file);
    ASSERT_TRUE(waitUntil([&] { return screen.pictureCount() == 1; }));
    const int64_t playAt = steadyUs();
    ASSERT_EQ(player->play(), 0);
    ASSERT_TRUE(events.waitFor(Kind::Ended));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(events.count(Kind::Ended), 1);
    EXPECT_EQ(player->state(), static_cast<int>(State::Stopped));
    EXPECT_GE(player->position(), 4900000);
    player->release(); // closes the audio device: the written audio is complete
    written.stop();

    EXPECT_EQ(file.picturesHandedOut(), 125);
    std::vector<ZTCountingVideoOutput::Presentation> shown;
    for (const auto &picture : screen.presentations()) {
        if (picture.arrivalUs >= playAt)
            shown.push_back(picture);
    }
    ASSERT_GE(shown.size(), 100u);
    RecordProperty("droppedPictures", static_cast<int>(file.picturesHandedOut() - screen.pictureCount()));

    const std::vector<int16_t> heard = audio->samples();
    const auto audible = std::count_if(heard.begin(), heard.end(), [](int16_t sample) { return sample != 0; });
    EXPECT_GT(audible, 5 * 44100 * 2 * 9 / 10) << "about five seconds of the tone reached the device";
    // The tone starts at 0 in the clip: its first sample marks media time 0
    // in the driver's file (the device writes silence until then).
    const auto toneStart = std::find_if(heard.begin(), heard.end(), [](int16_t sample) { return sample != 0; });
    ASSERT_NE(toneStart, heard.end());
    const int64_t toneStartByte = (toneStart - heard.begin()) / 2 * 4; // stereo 16-bit frames

    // The latest media time that can have been heard when the picture was
    // shown: all that the driver had written of the tone by then (silence
    // written for lack of sound only makes this later, never earlier).
    // Allowed: the moment between the device taking a block (which moves
    // the audio clock) and the driver writing it, and the waits' whole
    // milliseconds. The engine has run 30-50 ms ahead when it was wrong.
    const int64_t allowanceUs = 20000;
    int64_t aheadMostUs = INT64_MIN;
    int64_t checked = 0;
    for (const auto &picture : shown) {
        const int64_t size = written.sizeBy(picture.arrivalUs);
        if (size <= toneStartByte)
            continue; // shown by the wall clock before the sound began
        const int64_t heardUs = (size - toneStartByte) / 4 * 1000000 / 44100;
        const int64_t aheadUs = picture.frameTimeUs - heardUs;
        aheadMostUs = std::max(aheadMostUs, aheadUs);
        EXPECT_LE(aheadUs, allowanceUs) << "the picture at " << picture.frameTimeUs
                                        << " us ran ahead of the sound heard by then";
        ++checked;
    }
    RecordProperty("mostAheadUs", static_cast<int>(aheadMostUs));
    EXPECT_GE(checked, 90) << "nearly every picture is checked against the sound";
}

TEST_F(PlayerWithFiles, SeekingShowsThePictureAtTheTargetAndPlaysOnFromThere)
{
    ZTDemuxerPlayerSource file(fixturePathUtf8("in_gop.mp4")); // a key frame every second, 25 fps
    ASSERT_TRUE(file.isOpen());
    control->setDataSource(&file);
    ASSERT_TRUE(waitUntil([&] { return output->pictureCount() == 1; }));
    control->seek(2500000);
    ASSERT_TRUE(waitUntil([&] { return output->pictureCount() == 2; }));
    EXPECT_EQ(presentedTimes().back(), 2480000) << "the picture on show at 2.5 s, not the key frame at 2 s";
    const size_t before = delegate.progressValues().size();
    control->play();
    ASSERT_TRUE(delegate.waitFor(Kind::Ended));
    const std::vector<int64_t> progress = delegate.progressValues();
    ASSERT_GT(progress.size(), before);
    for (size_t i = before; i < progress.size(); ++i)
        EXPECT_GE(progress[i], 2480000) << "progress after the seek starts at the target";
    EXPECT_GE(progress.back(), 5900000);
    control->setDataSource(nullptr);
}

// Seeks race the audio thread's decoding here; nothing may crash or stall.
TEST_F(PlayerWithFiles, AStormOfCommandsOnARealFileKeepsPlaying)
{
    ZTDemuxerPlayerSource file(fixturePathUtf8("in_gop.mp4"));
    ASSERT_TRUE(file.isOpen());
    control->setDataSource(&file);
    control->play();
    stormOfCommands(300, 5500000, 977);
    control->setDataSource(nullptr);
}
