#include "TestFixtures.h"
#include "ThumbnailTestSupport.h"
#include "ZTThumbnailExtractor.h"
#include "ZTThumbnailer.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
const int Width = ZTThumbnailer::DefaultWidth;

// A started thumbnailer over a fixture, reporting to recorder; stopped,
// waited for and released at the end of the scope.
class RunningThumbnailer {
public:
    RunningThumbnailer(const QString &fixture, ThumbnailRecorder &recorder, int width = Width,
                       int64_t cacheBytes = ZTThumbnailer::DefaultCacheBytes)
        : m_thumbnailer(
            ZTRef<ZTThumbnailer>::adopt(new ZTThumbnailer(fixturePathUtf8(fixture).c_str(), width, cacheBytes)))
    {
        m_thumbnailer->setDelegate(&recorder);
        EXPECT_TRUE(m_thumbnailer->startWorker());
    }
    ~RunningThumbnailer()
    {
        m_thumbnailer->setDelegate(nullptr);
        m_thumbnailer->stop();
        m_thumbnailer->join();
    }
    ZTThumbnailer *operator->() const { return m_thumbnailer.get(); }
    ZTThumbnailer *get() const { return m_thumbnailer.get(); }

private:
    ZTRef<ZTThumbnailer> m_thumbnailer;
};

// Waits, with a guard against a hang, until done() holds.
bool eventually(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 120000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// "thumbs_gop.mp4" as a test name: thumbs_gop_mp4.
std::string fixtureTestName(const testing::TestParamInfo<const char *> &info)
{
    std::string name = info.param;
    for (char &c : name)
        c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Times that matter for a clip: its start, inside the first group of
// pictures, each key frame exactly and just before it (B pictures make the
// key frame's decoding time earlier than its presentation), the end and
// beyond it.
std::vector<int64_t> timesToCheck(const ProbedKeyFrames &probed)
{
    std::vector<int64_t> times{0, 150000};
    for (size_t i = 1; i < probed.keyUs.size(); i += 2) {
        times.push_back(probed.keyUs[i] - probed.startUs);
        times.push_back(probed.keyUs[i] - probed.startUs - 1);
    }
    times.push_back(probed.durationUs - 1);
    times.push_back(probed.durationUs + 1000000);
    return times;
}
}

class ThumbnailPictures : public testing::TestWithParam<const char *> {};

TEST_P(ThumbnailPictures, EachIsFfmpegsKeyFramePictureAtOrBeforeItsTime)
{
    const QString fixture = GetParam();
    const ProbedKeyFrames probed = probeKeyFrames(fixturePath(fixture));
    const int height = displayHeightAt(probed, Width);
    const std::vector<QByteArray> reference = ffmpegKeyFramePictures(fixturePath(fixture), Width, height);
    ASSERT_EQ(reference.size(), probed.keyUs.size());

    ThumbnailRecorder recorder;
    RunningThumbnailer thumbnailer(fixture, recorder);
    ASSERT_EQ(recorder.waitOpened(), 0);
    EXPECT_TRUE(thumbnailer->hasVideo());
    EXPECT_EQ(thumbnailer->pictureWidth(), Width);
    EXPECT_EQ(thumbnailer->pictureHeight(), height);

    const std::vector<int64_t> times = timesToCheck(probed);
    // The second round finds every key frame in the cache (through the
    // index once it is built): nothing more is decoded.
    int decodedAfterFirstRound = 0;
    for (int round = 0; round < 2; ++round) {
        for (int64_t time : times) {
            SCOPED_TRACE(testing::Message() << fixture.toStdString() << " at " << time << " round " << round);
            thumbnailer->request(time);
            ZTRef<ZTThumbnail> picture = recorder.waitFor(time);
            ASSERT_TRUE(picture);
            const int key = shownKeyFrame(probed, time);
            EXPECT_EQ(picture->pictureTime(), probed.keyUs[static_cast<size_t>(key)] - probed.startUs);
            ASSERT_EQ(picture->width(), Width);
            ASSERT_EQ(picture->height(), height);
            // ffmpeg turns the picture before scaling it, the thumbnailer
            // after: a turned picture differs a little. A wrong picture
            // differs by more than 10.
            EXPECT_LT(meanDifference(picture->pixels(), reference[static_cast<size_t>(key)]), 3.0);
        }
        if (round == 0) {
            decodedAfterFirstRound = thumbnailer->decodedPictures();
            ASSERT_TRUE(recorder.waitIndexDone());
        }
    }
    EXPECT_EQ(thumbnailer->decodedPictures(), decodedAfterFirstRound);
    EXPECT_TRUE(thumbnailer->isIndexComplete());
}

INSTANTIATE_TEST_SUITE_P(Clips, ThumbnailPictures,
                         testing::Values("thumbs_gop.mp4", "thumbs_gop.mkv", "thumbs_gop.ts", "thumbs_rotated.mp4",
                                         "thumbs_wide_pixels.mkv"),
                         fixtureTestName);

TEST(Thumbnailer, CacheStaysWithinItsBudgetThroughALongHoverSweep)
{
    const QString fixture = "thumbs_many_keys.mkv";
    const ProbedKeyFrames probed = probeKeyFrames(fixturePath(fixture));
    ASSERT_GE(probed.keyUs.size(), 50u);
    const int height = displayHeightAt(probed, Width);
    // Room for about eight pictures.
    const int64_t budget = 8 * (static_cast<int64_t>(Width) * height * 4 + 256);
    ThumbnailRecorder recorder;
    RunningThumbnailer thumbnailer(fixture, recorder, Width, budget);
    ASSERT_EQ(recorder.waitOpened(), 0);

    // Back and forth over the whole clip, as a pointer wandering along the
    // slider, every position waited for.
    std::vector<int64_t> sweep;
    for (int pass = 0; pass < 3; ++pass) {
        for (int step = 0; step <= 100; ++step) {
            const int along = pass % 2 ? 100 - step : step;
            sweep.push_back(probed.durationUs * along / 100 + pass * 7000);
        }
    }
    int64_t largest = 0;
    for (int64_t time : sweep) {
        thumbnailer->request(time);
        ASSERT_TRUE(recorder.waitFor(time));
        largest = std::max(largest, thumbnailer->cacheBytes());
        ASSERT_LE(thumbnailer->cacheBytes(), budget);
    }
    EXPECT_GT(largest, budget / 2) << "the cache was used";
    EXPECT_GE(thumbnailer->cachedPictures(), 6);

    // The latest pictures are still held; the first ones were dropped.
    const int decoded = thumbnailer->decodedPictures();
    thumbnailer->request(sweep.back());
    ASSERT_TRUE(recorder.waitFor(sweep.back()));
    EXPECT_EQ(thumbnailer->decodedPictures(), decoded);
    const int64_t middle = probed.durationUs / 2;
    thumbnailer->request(middle);
    ASSERT_TRUE(recorder.waitFor(middle));
    EXPECT_EQ(thumbnailer->decodedPictures(), decoded + 1);
}

TEST(Thumbnailer, OnlyTheLatestWaitingRequestIsServed)
{
    ThumbnailRecorder recorder;
    RunningThumbnailer thumbnailer("thumbs_many_keys.mkv", recorder);
    ASSERT_EQ(recorder.waitOpened(), 0);
    // The worker waits inside its first report while the pointer moves on.
    recorder.closeGate();
    thumbnailer->request(0);
    ASSERT_TRUE(recorder.waitAtGate());
    for (int64_t time = 100000; time <= 10000000; time += 100000)
        thumbnailer->request(time);
    recorder.openGate();
    ASSERT_TRUE(recorder.waitFor(10000000));
    EXPECT_EQ(recorder.requestedTimes(), (std::vector<int64_t>{0, 10000000}));
    EXPECT_EQ(thumbnailer->decodedPictures(), 2);
}

TEST(Thumbnailer, StoppingWithWorkWaitingLeavesNothingBehind)
{
    const int before = ZTThumbnailer::liveCount();
    ThumbnailRecorder recorder;
    {
        auto thumbnailer = ZTRef<ZTThumbnailer>::adopt(new ZTThumbnailer(fixturePathUtf8("thumbs_gop.mkv").c_str()));
        thumbnailer->setDelegate(&recorder);
        ASSERT_TRUE(thumbnailer->startWorker());
        ASSERT_EQ(recorder.waitOpened(), 0);
        recorder.closeGate();
        thumbnailer->request(0);
        ASSERT_TRUE(recorder.waitAtGate());
        thumbnailer->request(2000000);
        // As a file change does it: no waiting for the worker.
        thumbnailer->stop();
        recorder.openGate();
        thumbnailer->setDelegate(nullptr);
    }
    EXPECT_TRUE(eventually([&] { return ZTThumbnailer::liveCount() == before; }));
    EXPECT_EQ(recorder.deliveryCount(), 1) << "the waiting request was dropped";
}

TEST(Thumbnailer, SwitchingFilesWithPreviewsPendingEndsEveryWorker)
{
    const int before = ZTThumbnailer::liveCount();
    const char *files[] = {"thumbs_gop.mp4", "thumbs_gop.mkv", "thumbs_gop.ts", "thumbs_many_keys.mkv"};
    ThumbnailRecorder recorder;
    for (int i = 0; i < 12; ++i) {
        auto thumbnailer = ZTRef<ZTThumbnailer>::adopt(new ZTThumbnailer(fixturePathUtf8(files[i % 4]).c_str()));
        thumbnailer->setDelegate(&recorder);
        ASSERT_TRUE(thumbnailer->startWorker());
        // Requests before, during and after the open; the index pass may
        // have begun when the file changes.
        for (int64_t time = 0; time < 3000000; time += 500000)
            thumbnailer->request(time);
        if (i % 3 == 0)
            QThread::msleep(5);
        thumbnailer->setDelegate(nullptr);
        thumbnailer->stop();
    }
    EXPECT_TRUE(eventually([&] { return ZTThumbnailer::liveCount() == before; }));
}

TEST(Thumbnailer, FilesWithoutVideoOpenWithoutPictures)
{
    // Audio alone, and audio with a cover picture (no video to preview).
    for (const char *fixture : {"audio_only_3s.m4a", "in_cover.mp3"}) {
        SCOPED_TRACE(fixture);
        ThumbnailRecorder recorder;
        RunningThumbnailer thumbnailer(fixture, recorder);
        ASSERT_EQ(recorder.waitOpened(), 0);
        EXPECT_FALSE(thumbnailer->hasVideo());
        EXPECT_GT(thumbnailer->duration(), 0);
        thumbnailer->request(1000000);
        EXPECT_FALSE(recorder.waitFor(1000000));
        EXPECT_EQ(recorder.deliveryCount(), 1);
    }
}

TEST(Thumbnailer, UnreadableFilesReportFfmpegsError)
{
    for (const QString &path :
         {fixturePath("ui_not_media.txt"), fixturePath("in_empty.mp4"), QStringLiteral("/nonexistent/clip.mp4")}) {
        SCOPED_TRACE(path.toStdString());
        ThumbnailRecorder recorder;
        auto thumbnailer = ZTRef<ZTThumbnailer>::adopt(new ZTThumbnailer(path.toUtf8().constData()));
        thumbnailer->setDelegate(&recorder);
        ASSERT_TRUE(thumbnailer->startWorker());
        EXPECT_LT(recorder.waitOpened(), 0);
        EXPECT_FALSE(thumbnailer->hasVideo());
        thumbnailer->request(0);
        EXPECT_FALSE(recorder.waitFor(0));
        thumbnailer->setDelegate(nullptr);
        thumbnailer->stop();
        thumbnailer->join();
    }
}

// The index, built synchronously, against ffprobe's key frames.
class KeyFrameIndexOf : public testing::TestWithParam<const char *> {};

TEST_P(KeyFrameIndexOf, ListsEveryKeyFrameAndReportsProgressAlongTheWay)
{
    const QString fixture = GetParam();
    const ProbedKeyFrames probed = probeKeyFrames(fixturePath(fixture));
    ZTThumbnailExtractor extractor(fixturePathUtf8(fixture).c_str(), Width, ZTThumbnailer::DefaultCacheBytes, nullptr);
    ASSERT_EQ(extractor.open(), 0);
    EXPECT_EQ(extractor.origin(), probed.startUs);
    EXPECT_DOUBLE_EQ(extractor.indexProgress(), 0.0);
    extractor.beginIndex();
    std::vector<double> progress{extractor.indexProgress()};
    // A budget of 0 reads one packet a step.
    while (extractor.continueIndex(0))
        progress.push_back(extractor.indexProgress());
    ASSERT_TRUE(extractor.isIndexComplete());
    EXPECT_DOUBLE_EQ(extractor.indexProgress(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(extractor.index().size(), static_cast<int>(probed.keyUs.size()));
    // Presentation times are known after a pass; a complete container
    // index (MP4) learns them as pictures are read.
    for (size_t i = 0; i < probed.keyUs.size(); ++i) {
        ZTRef<ZTThumbnail> picture = ZTRef<ZTThumbnail>::adopt(extractor.thumbnailAt(probed.keyUs[i] - probed.startUs));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pictureTime(), probed.keyUs[i] - probed.startUs);
    }
    EXPECT_EQ(extractor.decodedPictures(), static_cast<int>(probed.keyUs.size()));
}

INSTANTIATE_TEST_SUITE_P(Clips, KeyFrameIndexOf, testing::Values("thumbs_gop.mkv", "thumbs_gop.ts", "thumbs_gop.mp4"),
                         fixtureTestName);

TEST(KeyFrameIndex, APassReportsIntermediateProgress)
{
    ZTThumbnailExtractor extractor(fixturePathUtf8("thumbs_many_keys.mkv").c_str(), Width,
                                   ZTThumbnailer::DefaultCacheBytes, nullptr);
    ASSERT_EQ(extractor.open(), 0);
    extractor.beginIndex();
    int between = 0;
    while (extractor.continueIndex(0)) {
        const double progress = extractor.indexProgress();
        if (progress > 0.2 && progress < 0.8)
            ++between;
    }
    EXPECT_GT(between, 100) << "progress moves with the pass";
}

namespace {
// The nice value of the thread the file is opened on: the worker's.
class WorkerPriority : public ThumbnailRecorder {
public:
    void onThumbnailerOpened(ZTThumbnailer *thumbnailer, int result) override
    {
        m_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        ThumbnailRecorder::onThumbnailerOpened(thumbnailer, result);
    }
    int nice() const { return m_nice; }

private:
    std::atomic<int> m_nice{-100};
};
}

TEST(Thumbnailer, WorksAtLowPriorityUnlessToldOtherwise)
{
    const int ours = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    for (const bool low : {true, false}) {
        SCOPED_TRACE(low);
        WorkerPriority recorder;
        auto thumbnailer = ZTRef<ZTThumbnailer>::adopt(new ZTThumbnailer(fixturePathUtf8("thumbs_gop.mp4").c_str()));
        thumbnailer->setDelegate(&recorder);
        thumbnailer->setLowPriority(low);
        ASSERT_TRUE(thumbnailer->startWorker());
        ASSERT_EQ(recorder.waitOpened(), 0);
        EXPECT_EQ(recorder.nice(), low ? 19 : ours);
        thumbnailer->setDelegate(nullptr);
        thumbnailer->stop();
        thumbnailer->join();
    }
}
