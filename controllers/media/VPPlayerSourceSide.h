#pragma once

#include "ZTVideoPlayerDataSource.h"

// The player's view of a media adapter. The player and the converter both
// have a seekTo and a videoDescription with different contracts; this side
// routes the player's calls to differently named operations so that one
// class can serve both without the names colliding.
class VPPlayerSourceSide : public ZTVideoPlayerDataSource {
public:
    // 0 done, 1 refused or failed.
    int seekTo(int64_t timeUs) final { return seekForPlayer(timeUs); }
    // Borrowed from the adapter.
    ZTVideoDescription *videoDescription() final { return playerVideoDescription(); }

private:
    virtual int seekForPlayer(int64_t timeUs) = 0;
    virtual ZTVideoDescription *playerVideoDescription() = 0;
};
