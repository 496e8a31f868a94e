#pragma once

#include "ZTRef.h"
#include "ZTThumbnailerDelegate.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A thumbnailer delegate for a caller that waits for each answer, asking
// for one picture at a time (a batch job, a benchmark).
class ZTThumbnailWaiter : public ZTThumbnailerDelegate {
public:
    ZTThumbnailWaiter();
    ~ZTThumbnailWaiter() override;

    void onThumbnailerOpened(ZTThumbnailer *thumbnailer, int result) override;
    void onThumbnailReady(ZTThumbnailer *thumbnailer, int64_t requestedUs, ZTThumbnail *picture) override;
    void onIndexProgress(ZTThumbnailer *thumbnailer, double fraction) override;

    // The open result.
    int waitOpened();
    // The answer to the request of timeUs: a new reference to its picture,
    // null when the file has none for it.
    ZTThumbnail *waitPicture(int64_t timeUs);
    // Until the key-frame index is finished.
    void waitIndexDone();

private:
    ZTThumbnailWaiter(const ZTThumbnailWaiter &) = delete;
    ZTThumbnailWaiter &operator=(const ZTThumbnailWaiter &) = delete;

    // Safe from any thread: the thumbnailer's reports and the waiting caller.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // All below guarded by m_mutex.
    bool m_opened;
    int m_openResult;
    // The latest answer, not yet taken.
    bool m_answered;
    int64_t m_answeredTime;
    ZTRef<ZTThumbnail> m_picture;
    bool m_indexDone;
};
