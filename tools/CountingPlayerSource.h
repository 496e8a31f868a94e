#pragma once

#include "ZTPullResult.h"
#include "ZTVideoPlayerDataSource.h"

#include <atomic>

// Passes another player source through unchanged and counts the pictures it
// hands to the player, so that a headless run can tell how many pictures the
// player fetched but never showed, the seeks the source refused and the
// times the player heard that no picture will come.
class CountingPlayerSource : public ZTVideoPlayerDataSource {
public:
    // source is borrowed and must outlive this object. Without audio only
    // the pictures are served (the player then makes no audio output).
    explicit CountingPlayerSource(ZTVideoPlayerDataSource *source, bool withAudio = true)
        : m_source(source), m_withAudio(withAudio)
    {
    }

    int picturesHandedOut() const { return m_pictures.load(); }
    // Seeks the source refused (a stream without usable time stamps).
    int refusedSeeks() const { return m_refusedSeeks.load(); }
    // Answers without a picture that were not "nothing now": the video ended
    // (or failed) there.
    int videoEnds() const { return m_videoEnds.load(); }

    ZTAudioDescription *audioDescription() override { return m_source->audioDescription(); }
    int64_t audioDuration() override { return m_source->audioDuration(); }
    int nextAudioFrame(ZTAudioFrame **frame) override { return m_source->nextAudioFrame(frame); }
    int seekTo(int64_t timeUs) override
    {
        const int result = m_source->seekTo(timeUs);
        if (result != 0)
            m_refusedSeeks.fetch_add(1);
        return result;
    }
    bool hasAudio() override { return m_withAudio && m_source->hasAudio(); }
    int64_t videoDuration() override { return m_source->videoDuration(); }
    int nextVideoFrame(ZTVideoFrame **frame) override
    {
        ZTVideoFrame *next = nullptr;
        const int result = m_source->nextVideoFrame(&next);
        if (next)
            m_pictures.fetch_add(1);
        else if (result != ZTPullResult::NothingNow)
            m_videoEnds.fetch_add(1);
        *frame = next;
        return result;
    }
    bool hasVideo() override { return m_source->hasVideo(); }
    int64_t duration() override { return m_source->duration(); }
    ZTVideoDescription *videoDescription() override { return m_source->videoDescription(); }
    float frameRate() override { return m_source->frameRate(); }

private:
    // Set in the constructor, never changed.
    ZTVideoPlayerDataSource *m_source;
    const bool m_withAudio;
    // Atomic, any thread: the player's worker counts, the caller reads.
    std::atomic<int> m_pictures{0};
    std::atomic<int> m_refusedSeeks{0};
    std::atomic<int> m_videoEnds{0};
};
