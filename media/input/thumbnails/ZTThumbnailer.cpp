/*
 * Runs a thumbnailer's worker. The thread opens the file through an extractor it owns and
 * publishes the file's facts into atomics. It then loops: it takes the single waiting request and
 * serves it, and between requests it advances the key-frame index in short steps. Callers reach
 * the worker only through the lock-free request slot, the stop flag and the wake event. Every
 * delegate call is made under m_delegateLock and is skipped once stop is set.
 */
#include "ZTThumbnailer.h"

#include "ZTAutoLock.h"
#include "ZTCriticalSection.h"
#include "ZTEvent.h"
#include "ZTRef.h"
#include "ZTThumbnail.h"
#include "ZTThumbnailExtractor.h"
#include "ZTThumbnailerDelegate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
}

namespace {
// Incremented by the constructor and decremented by the destructor, so a worker still holding its
// reference keeps this count above zero.
std::atomic<int> g_liveThumbnailers{0};
// The worker's nice value: previews wait while playback needs the CPU.
const int WorkerNice = 19;

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}

// m_openResult starts at 1, which open() does not return (0 or negative), so readers can tell the
// worker has not opened the file yet. A width of 0 or less falls back to DefaultWidth.
ZTThumbnailer::ZTThumbnailer(const char *path, int width, int64_t cacheBytes)
    : m_path(path ? path : ""),
      m_width(width > 0 ? width : DefaultWidth),
      m_cacheLimit(cacheBytes),
      m_stop(false),
      m_running(false),
      m_lowPriority(true),
      m_wake(ZTRef<ZTEvent>::adopt(new ZTEvent)),
      m_request(NoRequest),
      m_delegateLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_delegate(nullptr),
      m_openResult(1),
      m_hasVideo(false),
      m_duration(0),
      m_pictureWidth(0),
      m_pictureHeight(0),
      m_indexProgress(0.0),
      m_indexComplete(false),
      m_cacheBytes(0),
      m_cachedPictures(0),
      m_decodedPictures(0),
      m_indexStartMs(0),
      m_lastProgressMs(0)
{
    ++g_liveThumbnailers;
}

ZTThumbnailer::~ZTThumbnailer()
{
    --g_liveThumbnailers;
}

int ZTThumbnailer::liveCount()
{
    return g_liveThumbnailers.load();
}

void ZTThumbnailer::setDelegate(ZTThumbnailerDelegate *delegate)
{
    ZTAutoLock lock(m_delegateLock.get());
    m_delegate = delegate;
}

bool ZTThumbnailer::startWorker()
{
    // While a worker is running or starting, a second call returns true without starting another.
    if (m_running.exchange(true))
        return true;
    // The worker's own reference, which run() takes over.
    auto workerReference = ZTRef<ZTThumbnailer>::share(this);
    if (!start(nullptr)) {
        m_running = false;
        return false;
    }
    // Once the thread has started, the reference is released without a decrement, and run() adopts
    // it.
    workerReference.take();
    return true;
}

void ZTThumbnailer::request(int64_t timeUs)
{
    // Clamping to 0 also keeps every request away from NoRequest (INT64_MIN). A later call made
    // before the worker takes this request overwrites it.
    m_request.store(std::max<int64_t>(0, timeUs));
    m_wake->setEvent();
}

void ZTThumbnailer::stop()
{
    m_stop = true;
    m_wake->setEvent();
}

bool ZTThumbnailer::takeRequest(int64_t *timeUs)
{
    *timeUs = m_request.exchange(NoRequest);
    return *timeUs != NoRequest;
}

void ZTThumbnailer::lowerPriority()
{
    // Linux keeps a nice value per thread.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), WorkerNice) != 0)
        perror("thumbnails: worker priority");
}

void ZTThumbnailer::run(void *)
{
    // The reference startWorker took for this thread; it may be the last,
    // so it goes after m_running is cleared below.
    const auto self = ZTRef<ZTThumbnailer>::adopt(this);
    if (m_lowPriority)
        lowerPriority();
    {
        ZTThumbnailExtractor extractor(m_path.c_str(), m_width, m_cacheLimit, &m_stop);
        // When stop came before the worker began, the file is not opened and AVERROR_EXIT is
        // reported.
        const int result = m_stop ? AVERROR_EXIT : extractor.open();
        m_hasVideo = result == 0 && extractor.hasVideo();
        m_duration = extractor.duration();
        m_pictureWidth = extractor.pictureWidth();
        m_pictureHeight = extractor.pictureHeight();
        // Written after the other facts, so a reader that sees a value other than 1 also sees
        // them.
        m_openResult = result;
        {
            ZTAutoLock lock(m_delegateLock.get());
            if (m_delegate && !m_stop)
                m_delegate->onThumbnailerOpened(this, result);
        }
        bool indexing = false;
        while (!m_stop) {
            int64_t time = 0;
            // Each loop takes a waiting request before doing any index work, so index steps run
            // only while no request waits.
            if (takeRequest(&time)) {
                serve(extractor, time);
                // The first request also starts the index.
                if (!extractor.isIndexBegun() && m_hasVideo) {
                    extractor.beginIndex();
                    m_indexStartMs = nowMs();
                    indexing = true;
                }
                continue;
            }
            if (indexing) {
                indexing = extractor.continueIndex(ZTThumbnailExtractor::IndexStepMs);
                reportIndex(extractor, !indexing);
                continue;
            }
            // Blocks until request() or stop() sets the event. m_stop is checked again at the top
            // of the loop.
            m_wake->waitEvent(ZTWaitInfinite);
        }
    }
    // The extractor is gone by now. self is released after this line, possibly deleting this
    // object.
    m_running = false;
}

void ZTThumbnailer::serve(ZTThumbnailExtractor &extractor, int64_t timeUs)
{
    ZTRef<ZTThumbnail> picture;
    if (m_hasVideo)
        picture = ZTRef<ZTThumbnail>::adopt(extractor.thumbnailAt(timeUs));
    // Published before the delegate call, so the counts already reflect this request when the
    // delegate runs.
    publishState(extractor);
    ZTAutoLock lock(m_delegateLock.get());
    if (m_delegate && !m_stop)
        m_delegate->onThumbnailReady(this, timeUs, picture.get());
}

void ZTThumbnailer::reportIndex(const ZTThumbnailExtractor &extractor, bool finished)
{
    // A finished pass reports 1 even when the index could not be built, and m_indexComplete tells
    // the two cases apart.
    const double progress = finished ? 1.0 : extractor.indexProgress();
    m_indexProgress = progress;
    if (finished)
        m_indexComplete = extractor.isIndexComplete();
    const int64_t now = nowMs();
    // A short pass is not worth showing.
    if (!finished && (now - m_indexStartMs < ProgressDelayMs || now - m_lastProgressMs < ProgressIntervalMs))
        return;
    m_lastProgressMs = now;
    ZTAutoLock lock(m_delegateLock.get());
    if (m_delegate && !m_stop)
        m_delegate->onIndexProgress(this, progress);
}

void ZTThumbnailer::publishState(const ZTThumbnailExtractor &extractor)
{
    m_cacheBytes = extractor.cache().bytes();
    m_cachedPictures = extractor.cache().count();
    m_decodedPictures = extractor.decodedPictures();
}
