#include "PlayerFixture.h"

#include "ZTPullResult.h"
#include "ZTVideoFrame.h"

#include <QImage>

#include <atomic>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
class PlayerOutputs : public PlayerFixture {};

// Records every emission to an output other than the fixture's, as (index,
// picture time; -1 for a clear), and releases the pictures it gets.
class OtherOutputs {
public:
    OtherOutputs(ZTVideoPlayerControl *control, int fixtureIndex)
    {
        QObject::connect(
            control, &ZTVideoPlayerControl::gotFrame, control,
            [this, fixtureIndex](const ZTVideoFrame *frame, int index) {
                if (index == fixtureIndex)
                    return;
                std::lock_guard<std::mutex> guard(m_mutex);
                m_seen.emplace_back(index, frame ? frame->presentationTime() : -1);
                if (frame)
                    const_cast<ZTVideoFrame *>(frame)->release();
            },
            Qt::DirectConnection);
    }
    std::vector<std::pair<int, int64_t>> seen() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_seen;
    }
    std::vector<int> indices() const
    {
        std::vector<int> found;
        for (const auto &emission : seen())
            found.push_back(emission.first);
        return found;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, int64_t>> m_seen;
};
} // namespace

TEST_F(PlayerOutputs, ARemovedOutputGetsNoMorePicturesAndIndicesStayDistinct)
{
    // Every emission except the fixture's output (index 0) is taken here.
    const OtherOutputs others(control, output->index());
    const int extra = control->addOutput(-1);
    EXPECT_EQ(extra, 1);
    load(makeSource(ScriptedSource::evenTimes(Second, FrameInterval), 0, Second));
    ASSERT_EQ(output->pictureCount(), 1);

    control->removeOutput(output->index());
    // The count of outputs is 1 again, but index 1 is taken.
    const int added = control->addOutput(-1);
    EXPECT_EQ(added, 2);
    control->step();
    ASSERT_TRUE(waitUntil([&] { return others.seen().size() == 3; }));
    EXPECT_EQ(output->pictureCount(), 1) << "nothing reaches the removed output";
    EXPECT_EQ(others.indices(), (std::vector<int>{extra, extra, added}));
}

// A window made after its media was loaded (the program loads the file it
// starts with while its window is still being made) shows the picture the
// player already has, not black until the next one.
TEST_F(PlayerOutputs, ThePictureOnShowReachesALateOutputAtOnce)
{
    const OtherOutputs others(control, output->index());
    const int early = control->addOutput(-1);
    control->deliverPictureOnShow(early);
    EXPECT_TRUE(others.seen().empty()) << "nothing is on show before any media";

    load(makeSource(ScriptedSource::evenTimes(Second, FrameInterval), 0, Second));
    control->step();
    ASSERT_TRUE(waitUntil([&] { return output->pictureCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return others.seen().size() == 2; }));
    const int64_t onShow = output->presentations().back().frameTimeUs;

    const int added = control->addOutput(-1);
    control->deliverPictureOnShow(added);
    // An index that is no output gets nothing.
    control->deliverPictureOnShow(added + 1);
    const auto late = others.seen();
    ASSERT_EQ(late.size(), 3u) << "the picture on show comes at once, no step needed";
    EXPECT_EQ(late.back(), std::make_pair(added, onShow));
    EXPECT_EQ(late[1], std::make_pair(early, FrameInterval));
    EXPECT_EQ(onShow, FrameInterval) << "the second picture is the one on show";
}

// The snapshot tool saves the player's picture as soon as its output has
// counted a new one, from a thread of its own that a busy machine can run
// right after the delivery. Asked from within the delivery itself, the
// player's snapshot is already the picture delivered, not the one before.
TEST_F(PlayerOutputs, ASnapshotTakenAsAPictureArrivesIsThatPicture)
{
    // Picture n (from 1) is 16 n pixels wide, so a saved image tells which
    // picture it is.
    ScriptedSource *source = makeSource(ScriptedSource::evenTimes(Second, FrameInterval), 0, Second);
    source->videoOverride = [served = 0](ZTVideoFrame **frame) mutable {
        ++served;
        *frame = makeVideoFrame((served - 1) * FrameInterval, 16 * served, 16);
        return ZTPullResult::Frame;
    };
    const int mine = control->addOutput(-1);
    std::mutex mutex;
    std::vector<int> deliveredWidths;
    std::vector<int> saveResults;
    const auto savedPath = [](size_t n) { return testOutputDir() + QStringLiteral("/on-arrival-%1.png").arg(n); };
    const QMetaObject::Connection taker = QObject::connect(
        control, &ZTVideoPlayerControl::gotFrame, control,
        [&](const ZTVideoFrame *frame, int index) {
            if (index != mine || !frame)
                return;
            std::lock_guard<std::mutex> guard(mutex);
            deliveredWidths.push_back(frame->avFrame()->width);
            saveResults.push_back(control->saveSnapshot(savedPath(saveResults.size()).toUtf8().constData()));
            const_cast<ZTVideoFrame *>(frame)->release();
        },
        Qt::DirectConnection);
    const auto arrived = [&](size_t count) {
        return waitUntil([&] {
            std::lock_guard<std::mutex> guard(mutex);
            return deliveredWidths.size() == count;
        });
    };
    // One step at a time: a step asked for while another waits replaces it.
    load(source);
    bool allArrived = arrived(1);
    for (size_t count = 2; allArrived && count <= 3; ++count) {
        control->step();
        allArrived = arrived(count);
    }
    QObject::disconnect(taker);
    ASSERT_TRUE(allArrived);
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(deliveredWidths, (std::vector<int>{16, 32, 48}));
    EXPECT_EQ(saveResults, (std::vector<int>{0, 0, 0}));
    for (size_t n = 0; n < saveResults.size(); ++n)
        EXPECT_EQ(QImage(savedPath(n)).width(), deliveredWidths[n]) << "picture " << n + 1;
}
