// Time from a seek to its first picture: loads a clip into the player
// (through the media item, as the program does), paused, seeks to each
// target in turn and waits until the player hands the next picture to its
// outputs. Prints per target the wait and the picture's time, then the
// median and the mean (bench/seek.sh runs mpv on the same targets).
// usage: tavrel-seek-bench CLIP TARGET_SECONDS...

#include "VPMedia.h"
#include "VPMediaInfo.h"

#include "ZTPlayerDelegate.h"
#include "ZTRef.h"
#include "ZTVideoFrame.h"
#include "ZTVideoPlayerControl.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

int64_t nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

class PictureWatcher : public ZTPlayerDelegate {
public:
    void onPlayStarted(ZTVideoPlayerControl *) override {}
    void onPlayEnded(ZTVideoPlayerControl *) override {}
    void onPlayPaused(ZTVideoPlayerControl *) override {}
    void onPlayProgress(ZTVideoPlayerControl *, int64_t) override {}
    int onVideoFrame(ZTVideoPlayerControl *, const ZTVideoFrame *frame, ZTVideoFrame **, int ordinal) override
    {
        if (ordinal == 0) {
            std::lock_guard<std::mutex> guard(m_mutex);
            ++m_count;
            m_lastAtUs = nowUs();
            m_lastTimeUs = frame->presentationTime();
            m_changed.notify_all();
        }
        return -1;
    }
    int onAudioFrame(ZTVideoPlayerControl *, ZTAudioFrame *, ZTAudioFrame **) override { return -1; }

    int count()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_count;
    }
    // Waits for the picture after the first `before`; false after a minute.
    bool waitBeyond(int before, int64_t *atUs, int64_t *timeUs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_count > before; }))
            return false;
        *atUs = m_lastAtUs;
        *timeUs = m_lastTimeUs;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    int64_t m_lastAtUs = 0;
    int64_t m_lastTimeUs = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        fprintf(stderr, "usage: tavrel-seek-bench CLIP TARGET_SECONDS...\n");
        return 2;
    }
    VPMediaInfo info(QUrl::fromLocalFile(QFileInfo(arguments.at(1)).absoluteFilePath()));
    auto media = ZTRef<VPMedia>::adopt(new VPMedia(&info));
    if (!media->isOpen()) {
        fprintf(stderr, "cannot open %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    PictureWatcher watcher;
    auto player = ZTRef<ZTVideoPlayerControl>::adopt(new ZTVideoPlayerControl);
    player->addOutput(-1); // pictures go to no receiver; the delegate sees each one
    player->setDelegate(&watcher);
    ZTVideoPlayerDataSource *source = media.get();
    int64_t atUs = 0;
    int64_t timeUs = 0;
    player->setDataSource(source);
    if (!watcher.waitBeyond(0, &atUs, &timeUs)) {
        fprintf(stderr, "no first picture\n");
        return 1;
    }

    std::vector<double> waits;
    for (int i = 2; i < arguments.size(); ++i) {
        const double target = arguments.at(i).toDouble();
        const int before = watcher.count();
        const int64_t seekAt = nowUs();
        player->seek(std::llround(target * 1e6));
        if (!watcher.waitBeyond(before, &atUs, &timeUs)) {
            fprintf(stderr, "no picture after the seek to %.3f s\n", target);
            return 1;
        }
        const double waitMs = (atUs - seekAt) / 1000.0;
        waits.push_back(waitMs);
        printf("seek %8.3f s: picture %8.3f s (target - picture %+8.1f ms) after %7.1f ms\n", target, timeUs / 1e6,
               target * 1000.0 - timeUs / 1000.0, waitMs);
    }
    double sum = 0;
    for (double wait : waits)
        sum += wait;
    printf("tavrel: %zu seeks, median %.1f ms, mean %.1f ms, longest %.1f ms\n", waits.size(), median(waits),
           sum / static_cast<double>(waits.size()), *std::max_element(waits.begin(), waits.end()));
    player->setDataSource(nullptr);
    return 0;
}
