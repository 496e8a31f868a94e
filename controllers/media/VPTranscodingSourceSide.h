#pragma once

#include "ZTTranscodingSource.h"

// The converter's view of a media adapter; see VPPlayerSourceSide for why
// seekTo and videoDescription go to differently named operations.
class VPTranscodingSourceSide : public ZTTranscodingSource {
public:
    bool seekTo(int64_t timeUs) final { return seekForTranscoding(timeUs); }
    // A new description the caller releases, or null.
    ZTVideoDescription *videoDescription() final { return newVideoDescription(); }

private:
    virtual bool seekForTranscoding(int64_t timeUs) = 0;
    virtual ZTVideoDescription *newVideoDescription() = 0;
};
