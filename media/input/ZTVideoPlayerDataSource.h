#pragma once

#include "ZTAudioPlayerDataSource.h"

class ZTVideoDescription;
class ZTVideoFrame;

// What the player pulls decoded audio and video from (the audio half is
// ZTAudioPlayerDataSource). nextVideoFrame answers like nextAudioFrame.
class ZTVideoPlayerDataSource : public ZTAudioPlayerDataSource {
public:
    ~ZTVideoPlayerDataSource() override = default;

    virtual int64_t videoDuration() = 0;
    virtual int nextVideoFrame(ZTVideoFrame **frame) = 0;
    virtual bool hasVideo() = 0;
    virtual int64_t duration() = 0;
    // Format of the delivered pictures; borrowed from the source (valid until
    // the source is destroyed), or null without video.
    virtual ZTVideoDescription *videoDescription() = 0;
    virtual float frameRate() = 0;
};
