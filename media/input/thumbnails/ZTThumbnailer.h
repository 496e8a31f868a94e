#pragma once

#include "ZTRef.h"
#include "ZTThread.h"

#include <atomic>
#include <cstdint>
#include <string>

class ZTCriticalSection;
class ZTEvent;
class ZTThumbnailExtractor;
class ZTThumbnailerDelegate;

// Preview pictures of one file, made on a worker thread of low priority
// with a reader and decoder of its own (see ZTThumbnailExtractor). Requests
// are coalesced: while the worker is busy only the latest one waits, so a
// moving pointer never builds a queue. The first request also starts the
// key-frame index, which the worker builds between requests.
//
// The worker holds a reference to its thumbnailer while it runs. To end
// it, clear the delegate, stop() and release: the worker ends at its next
// step without waiting on the caller. join() waits for it where that is
// wanted.
class ZTThumbnailer : public ZTThread {
public:
    static constexpr int DefaultWidth = 160;
    static constexpr int64_t DefaultCacheBytes = 32 * 1024 * 1024;
    // Index progress is reported only for a pass that runs longer than this,
    // then at most this often.
    static constexpr int ProgressDelayMs = 500;
    static constexpr int ProgressIntervalMs = 200;
    static constexpr int64_t NoRequest = INT64_MIN;

    ZTThumbnailer(const char *path, int width = DefaultWidth, int64_t cacheBytes = DefaultCacheBytes);
    ~ZTThumbnailer() override;

    // Not owned; may be null. Returns once no call to the previous delegate
    // is running.
    void setDelegate(ZTThumbnailerDelegate *delegate);
    // Whether the worker runs at low priority (the default, so that previews
    // never compete with playback); a batch job with nothing to give way to
    // turns it off. Takes effect when the worker starts.
    void setLowPriority(bool low) { m_lowPriority = low; }
    // Starts the worker, which opens the file and reports it; false when no
    // thread can be started.
    bool startWorker();
    // Asks for the picture at timeUs (microseconds from the file's start; a
    // negative time counts as 0), replacing a request that has not been
    // taken up yet.
    void request(int64_t timeUs);
    // The worker ends at its next step; a waiting request is dropped.
    void stop();

    const std::string &path() const { return m_path; }
    int width() const { return m_width; }
    // 1 until the worker has opened the file, then its open result.
    int openResult() const { return m_openResult.load(); }
    bool hasVideo() const { return m_hasVideo.load(); }
    int64_t duration() const { return m_duration.load(); }
    int pictureWidth() const { return m_pictureWidth.load(); }
    int pictureHeight() const { return m_pictureHeight.load(); }
    double indexProgress() const { return m_indexProgress.load(); }
    bool isIndexComplete() const { return m_indexComplete.load(); }
    // What the cache holds, and the pictures decoded, after the latest request.
    int64_t cacheBytes() const { return m_cacheBytes.load(); }
    int cachedPictures() const { return m_cachedPictures.load(); }
    int decodedPictures() const { return m_decodedPictures.load(); }
    bool isRunning() const { return m_running.load(); }

    // Thumbnailers in existence in the process (diagnostics and tests: work
    // left behind shows here).
    static int liveCount();

    void run(void *argument) override;

private:
    ZTThumbnailer(const ZTThumbnailer &) = delete;
    ZTThumbnailer &operator=(const ZTThumbnailer &) = delete;

    bool takeRequest(int64_t *timeUs);
    void serve(ZTThumbnailExtractor &extractor, int64_t timeUs);
    void reportIndex(const ZTThumbnailExtractor &extractor, bool finished);
    void publishState(const ZTThumbnailExtractor &extractor);
    void lowerPriority();

    // Set in the constructor, read-only after.
    const std::string m_path;
    const int m_width;
    const int64_t m_cacheLimit;
    // Atomic, any thread.
    std::atomic<bool> m_stop;
    std::atomic<bool> m_running;
    // Set before the worker starts.
    bool m_lowPriority;
    // Made in the constructor, read-only after; the event is safe from any
    // thread.
    ZTRef<ZTEvent> m_wake;
    // The waiting request's time, NoRequest when none waits. Lock-free: a
    // moving pointer never waits for the low-priority worker.
    std::atomic<int64_t> m_request;
    // Guards m_delegate, and is held through every call to it.
    ZTRef<ZTCriticalSection> m_delegateLock;
    ZTThumbnailerDelegate *m_delegate;
    // Written by the worker, read by anyone.
    std::atomic<int> m_openResult;
    std::atomic<bool> m_hasVideo;
    std::atomic<int64_t> m_duration;
    std::atomic<int> m_pictureWidth;
    std::atomic<int> m_pictureHeight;
    std::atomic<double> m_indexProgress;
    std::atomic<bool> m_indexComplete;
    std::atomic<int64_t> m_cacheBytes;
    std::atomic<int> m_cachedPictures;
    std::atomic<int> m_decodedPictures;
    // Worker only: when the index pass began and last reported.
    int64_t m_indexStartMs;
    int64_t m_lastProgressMs;
};
