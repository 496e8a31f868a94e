#pragma once

#include <cstdint>

class ZTThumbnail;
class ZTThumbnailer;

// What a thumbnailer reports, on its worker thread. A delegate removed with
// setDelegate(nullptr) is never called again once that returns.
class ZTThumbnailerDelegate {
public:
    virtual ~ZTThumbnailerDelegate() = default;

    // The file is open (0) or cannot be read (FFmpeg's negative code).
    virtual void onThumbnailerOpened(ZTThumbnailer *thumbnailer, int result) = 0;
    // The picture for the request of requestedUs; borrowed (retain it to
    // keep it); null when the file has no picture for it.
    virtual void onThumbnailReady(ZTThumbnailer *thumbnailer, int64_t requestedUs, ZTThumbnail *picture) = 0;
    // The key-frame index pass has read this share of the file: reported
    // while a pass takes long, and 1 once it is done.
    virtual void onIndexProgress(ZTThumbnailer *thumbnailer, double fraction) = 0;
};
