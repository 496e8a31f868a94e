#include "PlayerFixture.h"

#include "ZTVideoFrame.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {
class PlayerOutputs : public PlayerFixture {};
}

TEST_F(PlayerOutputs, ARemovedOutputGetsNoMorePicturesAndIndicesStayDistinct)
{
    // Every emission except the fixture's output (index 0) is taken here.
    std::mutex mutex;
    std::vector<int> indices;
    QObject::connect(
        control, &ZTVideoPlayerControl::gotFrame, control,
        [&](const ZTVideoFrame *frame, int index) {
            if (index == output->index())
                return;
            std::lock_guard<std::mutex> guard(mutex);
            indices.push_back(index);
            if (frame)
                const_cast<ZTVideoFrame *>(frame)->release();
        },
        Qt::DirectConnection);
    const int extra = control->addOutput(-1);
    EXPECT_EQ(extra, 1);
    load(makeSource(ScriptedSource::evenTimes(Second, FrameInterval), 0, Second));
    ASSERT_EQ(output->pictureCount(), 1);

    control->removeOutput(output->index());
    // The count of outputs is 1 again, but index 1 is taken.
    const int added = control->addOutput(-1);
    EXPECT_EQ(added, 2);
    control->step();
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> guard(mutex);
        return indices.size() == 3;
    }));
    EXPECT_EQ(output->pictureCount(), 1) << "nothing reaches the removed output";
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(indices, (std::vector<int>{extra, extra, added}));
}
