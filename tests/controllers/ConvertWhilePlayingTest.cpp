/*
 * Plays a fixture clip and converts it at the same time, then checks that both finish. The
 * conversion must end with code 0 and the player must report its end. Pictures must reach the
 * counting output, and the output file must hold two streams.
 */
#include "ConvertControllerTestSupport.h"
#include "MediaProbe.h"
#include "TestFixtures.h"
#include "VPConvertController.h"
#include "VPMedia.h"
#include "VPMediaInfo.h"
#include "ZTCountingVideoOutput.h"
#include "ZTPlayerDelegate.h"
#include "ZTRef.h"
#include "ZTVideoPlayerControl.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {
// Records only the end of playback; the frame hooks return -1 and change nothing.
class EndWatcher : public ZTPlayerDelegate {
public:
    void onPlayStarted(ZTVideoPlayerControl *) override {}
    void onPlayEnded(ZTVideoPlayerControl *) override { ended = true; }
    void onPlayPaused(ZTVideoPlayerControl *) override {}
    void onPlayProgress(ZTVideoPlayerControl *, int64_t) override {}
    int onVideoFrame(ZTVideoPlayerControl *, const ZTVideoFrame *, ZTVideoFrame **, int) override { return -1; }
    int onAudioFrame(ZTVideoPlayerControl *, ZTAudioFrame *, ZTAudioFrame **) override { return -1; }

    std::atomic<bool> ended{false};
};

// One file played and converted at once, through two media adapters of its
// own: both run to their end.
TEST(ConvertWhilePlaying, BothThePlaybackAndTheConversionComplete)
{
    // The dummy SDL audio driver lets playback run without a sound device.
    qputenv("SDL_AUDIODRIVER", "dummy");
    QTemporaryDir folder;
    const QString source = fixturePath("conv_30fps.mp4");
    VPMediaInfo info(QUrl::fromLocalFile(source));

    ZTRef<VPMedia> played = ZTRef<VPMedia>::adopt(new VPMedia(&info));
    ASSERT_TRUE(played->isOpen());
    EndWatcher watcher;
    auto *player = new ZTVideoPlayerControl;
    player->setDelegate(&watcher);
    ZTCountingVideoOutput screen(player);
    player->setDataSource(played.get());

    VPConvertController controller;
    controller.setOutputFolder(folder.path());
    converttest::ConvertWindow window(&controller);
    ASSERT_EQ(player->play(), 0);
    controller.convertMedia(&info, 0, 4, "both");
    EXPECT_EQ(window.waitForEnd(), 0);
    // Processes events in slices of at most 50 milliseconds until the player has reported its end.
    while (!watcher.ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    EXPECT_GE(player->position(), 1900000);
    EXPECT_GT(screen.pictureCount(), 30);
    player->release();
    const QJsonArray streams = probeStreams(controller.outputPath(), true);
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(probeInteger(streams.at(0).toObject().value("nb_read_frames")), 60);
}
}
