#pragma once

#include "ZTDisplayOrientation.h"
#include "ZTRef.h"
#include "ZTVideoPlayerDataSource.h"

#include <atomic>
#include <string>

class ZTDeinterlacer;
class ZTDemuxerSource;

// Serves a file to the player straight from a demuxer source: a frame when
// one is decoded, NothingNow while a kind is not at its end, Ended at the
// end. Pictures are deinterlaced as needed and carry the stream's
// display orientation, as the application's do. For headless tools,
// benchmarks and tests; the application's media item adds subtitles and the
// user's rotation on top of the same source.
class ZTDemuxerPlayerSource : public ZTVideoPlayerDataSource {
public:
    // withAudio false serves the pictures only (no audio output is made).
    explicit ZTDemuxerPlayerSource(const std::string &path, bool withAudio = true);
    ~ZTDemuxerPlayerSource() override;

    bool isOpen() const { return m_open; }
    int picturesHandedOut() const { return m_pictures.load(); }
    // Seeks the demuxer refused (a stream without usable time stamps).
    int refusedSeeks() const { return m_refusedSeeks.load(); }
    // Deinterlacing (ZTDeinterlacer::Mode).
    void setDeinterlaceMode(int mode);

    ZTAudioDescription *audioDescription() override;
    int64_t audioDuration() override;
    int nextAudioFrame(ZTAudioFrame **frame) override;
    int seekTo(int64_t timeUs) override;
    bool hasAudio() override;
    int64_t videoDuration() override;
    int nextVideoFrame(ZTVideoFrame **frame) override;
    bool hasVideo() override;
    int64_t duration() override;
    ZTVideoDescription *videoDescription() override;
    float frameRate() override;

private:
    ZTDemuxerPlayerSource(const ZTDemuxerPlayerSource &) = delete;
    ZTDemuxerPlayerSource &operator=(const ZTDemuxerPlayerSource &) = delete;

    // Set at construction; the source keeps itself safe for one picture
    // and one audio thread.
    ZTRef<ZTDemuxerSource> m_demuxer;
    // Used by the thread that reads pictures.
    ZTRef<ZTDeinterlacer> m_deinterlacer;
    // Set at construction.
    const bool m_withAudio;
    bool m_open;
    // The decoder's format as opened. Set at construction.
    ZTRef<ZTVideoDescription> m_videoDescription;
    ZTDisplayOrientation m_orientation;
    // Atomic, any thread.
    std::atomic<int> m_pictures{0};
    std::atomic<int> m_refusedSeeks{0};
};
