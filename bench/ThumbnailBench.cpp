// Times one hover preview through the player's thumbnailer, as the seek bar
// asks for it:
//   open      from starting the thumbnailer to the file being open
//   cold      a time whose key frame has not been decoded yet
//   warm      the same key frame again (from the cache)
// The first cold request also starts the key-frame index; cold requests
// after it is built go straight to their key frame. Each figure is the
// median of the rounds, in milliseconds.
// usage: tavrel-thumbnail-bench CLIP [ROUNDS]

#include "ZTRef.h"
#include "ZTThumbnail.h"
#include "ZTThumbnailer.h"
#include "ZTThumbnailerDelegate.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

double nowMs()
{
    using namespace std::chrono;
    return duration_cast<duration<double, std::milli>>(steady_clock::now().time_since_epoch()).count();
}

class Waiter : public ZTThumbnailerDelegate {
public:
    void onThumbnailerOpened(ZTThumbnailer *, int result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opened = true;
        m_openResult = result;
        m_changed.notify_all();
    }
    void onThumbnailReady(ZTThumbnailer *, int64_t requestedUs, ZTThumbnail *picture) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requested = requestedUs;
        m_hasPicture = picture != nullptr;
        ++m_deliveries;
        m_changed.notify_all();
    }
    void onIndexProgress(ZTThumbnailer *, double fraction) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_indexDone = fraction >= 1.0;
        m_changed.notify_all();
    }
    int waitOpened()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_opened; });
        return m_openResult;
    }
    bool waitPicture(int64_t time, int deliveriesBefore)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_deliveries > deliveriesBefore && m_requested == time; });
        return m_hasPicture;
    }
    void waitIndex()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_indexDone; });
    }
    int deliveries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_deliveries;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_opened = false;
    int m_openResult = 0;
    int64_t m_requested = -1;
    bool m_hasPicture = false;
    int m_deliveries = 0;
    bool m_indexDone = false;
};

// Milliseconds from the request to the picture.
double timePreview(ZTThumbnailer *thumbnailer, Waiter &waiter, int64_t time)
{
    const int before = waiter.deliveries();
    const double start = nowMs();
    thumbnailer->request(time);
    if (!waiter.waitPicture(time, before)) {
        fprintf(stderr, "no picture at %lld\n", static_cast<long long>(time));
        exit(1);
    }
    return nowMs() - start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: tavrel-thumbnail-bench CLIP [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    std::vector<double> open, cold, warm, coldIndexed, warmIndexed;
    for (int round = 0; round < rounds; ++round) {
        Waiter waiter;
        auto thumbnailer = ZTRef<ZTThumbnailer>::adopt(new ZTThumbnailer(argv[1]));
        thumbnailer->setDelegate(&waiter);
        const double start = nowMs();
        thumbnailer->startWorker();
        if (waiter.waitOpened() != 0 || !thumbnailer->hasVideo()) {
            fprintf(stderr, "cannot preview %s\n", argv[1]);
            return 1;
        }
        open.push_back(nowMs() - start);
        const int64_t duration = thumbnailer->duration();
        // Somewhere in the middle of a group of pictures, different each round.
        const int64_t first = duration * (3 + round % 4) / 10 + 700000;
        cold.push_back(timePreview(thumbnailer.get(), waiter, first));
        warm.push_back(timePreview(thumbnailer.get(), waiter, first + 300000));
        waiter.waitIndex();
        const int64_t second = duration * (7 + round % 2) / 10 + 900000;
        coldIndexed.push_back(timePreview(thumbnailer.get(), waiter, second));
        warmIndexed.push_back(timePreview(thumbnailer.get(), waiter, second - 200000));
        thumbnailer->setDelegate(nullptr);
        thumbnailer->stop();
        thumbnailer->join();
    }
    printf("open: %.2f ms\n", median(open));
    printf("cold preview (first hover): %.2f ms\n", median(cold));
    printf("warm preview (same key frame): %.2f ms\n", median(warm));
    printf("cold preview, index built: %.2f ms\n", median(coldIndexed));
    printf("warm preview, index built: %.2f ms\n", median(warmIndexed));
    return 0;
}
