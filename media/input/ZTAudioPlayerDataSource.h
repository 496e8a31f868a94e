#pragma once

#include "ZTInterface.h"
#include "ZTPullResult.h"

#include <cstdint>

class ZTAudioDescription;
class ZTAudioFrame;

// What the player pulls decoded audio from. The next-frame call answers a
// ZTPullResult: Frame (stored in *frame, its one reference passes to the
// caller), Ended (a frame may still come with it) or NothingNow.
class ZTAudioPlayerDataSource : public ZTInterface {
public:
    ~ZTAudioPlayerDataSource() override = default;

    // Format of the decoded audio; a new object the caller releases, or null.
    virtual ZTAudioDescription *audioDescription() = 0;
    virtual int64_t audioDuration() = 0;
    virtual int nextAudioFrame(ZTAudioFrame **frame) = 0;
    // 0 done, 1 refused or failed.
    virtual int seekTo(int64_t timeUs) = 0;
    virtual bool hasAudio() = 0;
};
