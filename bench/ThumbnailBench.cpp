// Times one hover preview through the player's thumbnailer, as the seek bar
// asks for it:
//   open      from starting the thumbnailer to the file being open
//   cold      a time whose key frame has not been decoded yet
//   warm      the same key frame again (from the cache)
// The first cold request also starts the key-frame index; cold requests
// after it is built go straight to their key frame. Each figure is the
// median of the rounds, in milliseconds.
// With --index, times the key-frame index of the clip instead: the
// demux-only pass (or the container's own index), as the worker runs it
// between requests, and how many progress steps it would report.
// usage: tavrel-thumbnail-bench CLIP [ROUNDS]
//        tavrel-thumbnail-bench CLIP --index

#include "ZTRef.h"
#include "ZTThumbnail.h"
#include "ZTThumbnailExtractor.h"
#include "ZTThumbnailer.h"
#include "ZTThumbnailWaiter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double nowMs()
{
    using namespace std::chrono;
    return duration_cast<duration<double, std::milli>>(steady_clock::now().time_since_epoch()).count();
}

// Milliseconds from the request to the picture.
double timePreview(ZTThumbnailer *thumbnailer, ZTThumbnailWaiter &waiter, int64_t time)
{
    const double start = nowMs();
    thumbnailer->request(time);
    auto picture = ZTRef<ZTThumbnail>::adopt(waiter.waitPicture(time));
    if (!picture) {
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

int timeIndex(const char *clip)
{
    ZTThumbnailExtractor extractor(clip, ZTThumbnailer::DefaultWidth, ZTThumbnailer::DefaultCacheBytes, nullptr);
    if (extractor.open() != 0 || !extractor.hasVideo()) {
        fprintf(stderr, "cannot preview %s\n", clip);
        return 1;
    }
    const double start = nowMs();
    extractor.beginIndex();
    int steps = 0;
    while (extractor.continueIndex(ZTThumbnailExtractor::IndexStepMs))
        ++steps;
    const double elapsed = nowMs() - start;
    // The worker reports after ProgressDelayMs, then every ProgressIntervalMs.
    const double reported = elapsed > ZTThumbnailer::ProgressDelayMs
                                ? 1 + (elapsed - ZTThumbnailer::ProgressDelayMs) / ZTThumbnailer::ProgressIntervalMs
                                : 0;
    printf("index: %d key frames of %.0f s in %.2f s (%d steps of %d ms; about %.0f progress reports), %s\n",
           extractor.index().size(), extractor.duration() / 1e6, elapsed / 1000, steps,
           ZTThumbnailExtractor::IndexStepMs, reported, steps ? "demux-only pass" : "the container's own index");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: tavrel-thumbnail-bench CLIP [ROUNDS]\n       tavrel-thumbnail-bench CLIP --index\n");
        return 2;
    }
    if (argc > 2 && strcmp(argv[2], "--index") == 0)
        return timeIndex(argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    std::vector<double> open, cold, warm, coldIndexed, warmIndexed;
    for (int round = 0; round < rounds; ++round) {
        ZTThumbnailWaiter waiter;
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
        waiter.waitIndexDone();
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
