#pragma once

#include "ZTVideoPlayerDataSource.h"

#include <atomic>
#include <string>

class ZTDemuxerSource;

// Serves a real file to the player the way the media item does: frames from
// a demuxer source, "nothing now" (-1) when a kind has no frame yet but is
// not at its end, 1 at the end.
class DemuxerPlayerSource : public ZTVideoPlayerDataSource {
public:
    explicit DemuxerPlayerSource(const std::string &path);
    ~DemuxerPlayerSource() override;

    bool isOpen() const { return m_open; }
    int picturesHandedOut() const { return m_pictures.load(); }

    ZTAudioDescription *audioDescription() override;
    int64_t audioDuration() override;
    int nextAudioFrame(ZTAudioFrame **frame) override;
    int seekTo(int64_t timeUs) override;
    bool hasAudio() override;
    int64_t videoDuration() override;
    int nextVideoFrame(ZTVideoFrame **frame) override;
    bool hasVideo() override;
    int64_t duration() override;
    ZTVideoDescription *videoDescription() override { return nullptr; }
    float frameRate() override;

private:
    DemuxerPlayerSource(const DemuxerPlayerSource &) = delete;
    DemuxerPlayerSource &operator=(const DemuxerPlayerSource &) = delete;

    ZTDemuxerSource *m_demuxer;
    bool m_open;
    std::atomic<int> m_pictures{0};
};
