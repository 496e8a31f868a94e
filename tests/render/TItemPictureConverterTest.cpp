// The painted video item's picture converter on its own: which pictures it
// makes, what it answers meanwhile, and how it stops and forgets. Its
// redraw request is held open by the test to look at it mid-way.
#include "RenderTestSupport.h"

#include "TItemPictureConverter.h"
#include "ZTRef.h"

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

namespace {

const QSize Size(64, 36);
const ZTDisplayOrientation Upright;

// The converter's redraw request, counted, and held until released.
class HeldRequests {
public:
    void request()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        ++m_finished;
    }
    void hold()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_open = false;
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int count()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_count;
    }
    // Requests that went on after their release.
    int finished()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_finished;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int m_count = 0;
    int m_finished = 0;
};

ZTRef<ZTVideoFrame> flat(int luma)
{
    return ZTRef<ZTVideoFrame>::adopt(makeFlatFrame(320, 180, Yuv{luma, 128, 128}));
}

// A converter that has made picture 1 and is held in its redraw request,
// with picture 2 waiting. Released before the converter goes, so a test that
// ends early does not leave its thread held.
class TItemPictureConverterHeld : public testing::Test {
protected:
    void SetUp() override
    {
        requests.hold();
        converter = std::make_unique<TItemPictureConverter>([this] { requests.request(); });
        converter->convert(flat(40), 1, Size);
        ASSERT_TRUE(waitWithoutEvents([&] { return requests.count() == 1; }));
        converter->convert(flat(120), 2, Size);
    }
    void TearDown() override
    {
        requests.release();
        converter.reset();
    }

    HeldRequests requests;
    std::unique_ptr<TItemPictureConverter> converter;
};

} // namespace

// A picture that waits is replaced by a newer one and never made. Until the
// newest is made, the one made before answers, for its own size and
// orientation only.
TEST_F(TItemPictureConverterHeld, MakesTheNewestPictureAndAnswersWithTheLastMadeMeanwhile)
{
    converter->convert(flat(200), 3, Size);
    EXPECT_FALSE(converter->lookup(2, Size, Upright).converting) << "replaced before it was made";
    TItemPictureConverter::Lookup found = converter->lookup(3, Size, Upright);
    EXPECT_TRUE(found.converting);
    ASSERT_TRUE(found.latest);
    EXPECT_EQ(found.latest->serial, 1u);
    EXPECT_FALSE(converter->idle());

    requests.release();
    ASSERT_TRUE(waitWithoutEvents([&] { return converter->idle(); }));
    EXPECT_EQ(requests.count(), 2) << "the first and the newest made, the one between not";
    found = converter->lookup(3, Size, Upright);
    EXPECT_FALSE(found.converting);
    ASSERT_TRUE(found.latest);
    EXPECT_EQ(found.latest->serial, 3u);
    EXPECT_EQ(found.latest->size, Size);
    const QRgb middle = bgraPixelAt(found.latest->pixels.get(), Size.width() / 2, Size.height() / 2);
    EXPECT_TRUE(coloursNear(middle, ffmpegColourOf(Yuv{200, 128, 128}), OracleTolerance))
        << colourText(middle).toStdString();
    struct Other {
        QSize size;
        ZTDisplayOrientation orientation;
    } others[] = {{QSize(64, 38), Upright},
                  {Size, ZTDisplayOrientation(90, false)},
                  {Size, ZTDisplayOrientation(0, true)}};
    for (const Other &other : others)
        EXPECT_FALSE(converter->lookup(3, other.size, other.orientation).latest);
}

// Stopping waits for the redraw request under way; the picture waiting is
// not made, nor is any handed over later, and every picture is let go.
TEST_F(TItemPictureConverterHeld, StopWaitsForTheRequestUnderWayAndMakesNothingMore)
{
    std::future<int> stopped = std::async(std::launch::async, [&] {
        converter->stop();
        return requests.finished();
    });
    // Stopping drops the picture waiting first: stop() is under way.
    EXPECT_TRUE(waitWithoutEvents([&] { return !converter->lookup(2, Size, Upright).converting; }));
    requests.release();
    EXPECT_EQ(stopped.get(), 1) << "stop() returned before the redraw request under way went on";
    EXPECT_EQ(requests.count(), 1);
    EXPECT_TRUE(converter->idle());
    converter->convert(flat(200), 3, Size);
    EXPECT_TRUE(converter->idle());
    EXPECT_FALSE(converter->lookup(3, Size, Upright).converting);
    EXPECT_EQ(requests.count(), 1);
    converter.reset();
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

// Clearing forgets the picture made and the one waiting; the next picture
// handed over is made and kept as before.
TEST_F(TItemPictureConverterHeld, ClearingForgetsWhatWasMadeAndWhatWaits)
{
    converter->clear();
    TItemPictureConverter::Lookup found = converter->lookup(2, Size, Upright);
    EXPECT_FALSE(found.converting);
    EXPECT_FALSE(found.latest);
    requests.release();
    ASSERT_TRUE(waitWithoutEvents([&] { return converter->idle(); }));
    EXPECT_EQ(requests.count(), 1) << "the waiting picture was made after all";
    EXPECT_FALSE(converter->lookup(1, Size, Upright).latest);

    converter->convert(flat(200), 3, Size);
    ASSERT_TRUE(waitWithoutEvents([&] { return converter->idle(); }));
    found = converter->lookup(3, Size, Upright);
    ASSERT_TRUE(found.latest) << "a picture made after a clear is kept";
    EXPECT_EQ(found.latest->serial, 3u);
}
