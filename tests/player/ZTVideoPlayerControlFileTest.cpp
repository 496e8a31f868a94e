#include "PlayerFixture.h"
#include "TestFixtures.h"
#include "ZTAudioPlayerQT.h"
#include "ZTDemuxerPlayerSource.h"

#include <algorithm>

using Kind = RecordingDelegate::Kind;
using State = ZTPlayerState;

namespace {
class PlayerWithFiles : public PlayerFixture {};
}

// The whole path: decoding, the audio output with its resampler, pictures
// paced by the audio clock.
TEST_F(PlayerWithFiles, PlaysARealClipToItsEndOnTimeWithSound)
{
    ZTDemuxerPlayerSource file(fixturePathUtf8("av_5s.mp4"));
    ASSERT_TRUE(file.isOpen());
    RecordingDelegate events;
    auto *player = new ZTVideoPlayerControl;
    player->setDelegate(&events);
    ZTCountingVideoOutput screen(player);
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

    EXPECT_EQ(file.picturesHandedOut(), 125);
    EXPECT_EQ(screen.pictureCount(), file.picturesHandedOut()) << "no picture is dropped";
    std::vector<ZTCountingVideoOutput::Presentation> shown;
    for (const auto &picture : screen.presentations()) {
        if (picture.arrivalUs >= playAt)
            shown.push_back(picture);
    }
    ASSERT_GE(shown.size(), 100u);
    // The first pictures go by the wall clock until the first audio frame
    // sets the audio clock; from then on every picture keeps the same
    // distance from its time, give or take one device period (the audio
    // clock advances a callback's worth of frames at once).
    std::vector<int64_t> offsets;
    for (size_t i = 5; i < shown.size(); ++i)
        offsets.push_back(shown[i].arrivalUs - shown[i].frameTimeUs);
    std::vector<int64_t> sorted = offsets;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const int64_t median = sorted[sorted.size() / 2];
    // Shown ahead of the audio clock is a fault of the pacing; behind it
    // may be a busy machine, and is only recorded.
    int64_t earliest = 0;
    int64_t latest = 0;
    for (int64_t offset : offsets) {
        earliest = std::max(earliest, median - offset);
        latest = std::max(latest, offset - median);
    }
    RecordProperty("worstLatenessUs", static_cast<int>(latest));
    const int64_t devicePeriodUs = int64_t(ZTAudioPlayerQT::DeviceSamples) * 1000000 / 44100;
    EXPECT_LT(earliest, devicePeriodUs + 30000) << "no picture runs ahead of the sound";

    const std::vector<int16_t> heard = audio->samples();
    const auto audible = std::count_if(heard.begin(), heard.end(), [](int16_t sample) { return sample != 0; });
    EXPECT_GT(audible, 5 * 44100 * 2 * 9 / 10) << "about five seconds of the tone reached the device";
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
