#pragma once

// Helpers of the play controller tests: a controller over the real engine
// (sound through SDL's dummy driver), the signals it sent as the UI thread
// receives them, the pictures the engine presented.

#include "EventLoopWait.h"
#include "ModelTestSupport.h"
#include "VPPlayController.h"

#include "ZTCountingVideoOutput.h"
#include "ZTRef.h"
#include "ZTVideoPlayerControl.h"

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <memory>

namespace playtest {

// The controller's signals, received on the test's thread: queued when the
// engine sent them from its own threads.
class SignalLog : public QObject {
public:
    explicit SignalLog(VPPlayController *controller)
    {
        connect(controller, &VPPlayController::progressChanged, this, [this](int s) { seconds.append(s); });
        connect(controller, &VPPlayController::playing, this, [this](double p) { fractions.append(p); });
        connect(controller, &VPPlayController::volumeChanged, this, [this] { ++volumeChanges; });
        connect(controller, &VPPlayController::playStarted, this, [this] { ++starts; });
        connect(controller, &VPPlayController::playPaused, this, [this] { ++pauses; });
        connect(controller, &VPPlayController::playEnded, this, [this] { ++ends; });
    }

    QList<int> seconds;
    QList<double> fractions;
    int volumeChanges = 0;
    int starts = 0;
    int pauses = 0;
    int ends = 0;
};

// A millisecond clock the test sets, for the spacing of progress signals.
inline std::atomic<qint64> fakeNowMs{0};
inline qint64 fakeClock()
{
    return fakeNowMs.load();
}

inline ZTRef<VPMediaInfo> recordOf(const QUrl &url, float position = 0)
{
    auto record = ZTRef<VPMediaInfo>::adopt(new VPMediaInfo(url));
    record->setPosition(position);
    return record;
}

} // namespace playtest

class PlayControllerTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        qputenv("SDL_AUDIODRIVER", "dummy");
        m_controller = std::make_unique<VPPlayController>();
        m_log = std::make_unique<playtest::SignalLog>(m_controller.get());
        m_screen = std::make_unique<ZTCountingVideoOutput>(m_controller->asPlayer());
    }
    void TearDown() override
    {
        // The screen takes pictures on the engine's thread: it goes after
        // the engine.
        m_controller.reset();
        m_screen.reset();
    }

    // Times of the pictures presented from the index-th on.
    std::vector<int64_t> pictureTimes(size_t from = 0) const
    {
        std::vector<int64_t> times;
        const auto presented = m_screen->presentations();
        for (size_t i = from; i < presented.size(); ++i)
            times.push_back(presented[i].frameTimeUs);
        return times;
    }

    // The time of the first picture presented after the count reached from.
    int64_t nextPictureTime(size_t from)
    {
        EXPECT_TRUE(waitWithEvents([&] { return m_screen->presentations().size() > from; }));
        const auto times = pictureTimes(from);
        return times.empty() ? -1 : times.front();
    }

    std::unique_ptr<VPPlayController> m_controller;
    std::unique_ptr<playtest::SignalLog> m_log;
    std::unique_ptr<ZTCountingVideoOutput> m_screen;
};
