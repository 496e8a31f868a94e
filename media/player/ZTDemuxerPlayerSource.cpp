/*
 * Serves a demuxer to the player as its data source. The file is opened once, in the constructor,
 * and the video description is cached. When withAudio is false, audio queries answer as if the
 * file had no sound. Pulls return 0 for a frame, 1 at the end and -1 for "nothing now".
 */
#include "ZTDemuxerPlayerSource.h"

#include "ZTDemuxerSource.h"
#include "ZTVideoDescription.h"

namespace {
const int VideoKind = 0;
const int AudioKind = 1;
}

// The description is requested only when open returned 0; otherwise it stays null, and the
// destructor releases it only if set.
ZTDemuxerPlayerSource::ZTDemuxerPlayerSource(const std::string &path, bool withAudio)
    : m_demuxer(new ZTDemuxerSource(path.c_str())), m_withAudio(withAudio), m_open(m_demuxer->open(0) == 0),
      m_videoDescription(m_open ? m_demuxer->videoDescription() : nullptr)
{
}

ZTDemuxerPlayerSource::~ZTDemuxerPlayerSource()
{
    if (m_videoDescription)
        m_videoDescription->release();
    m_demuxer->release();
}

ZTAudioDescription *ZTDemuxerPlayerSource::audioDescription()
{
    return m_withAudio ? m_demuxer->audioDescription() : nullptr;
}

int64_t ZTDemuxerPlayerSource::audioDuration()
{
    return m_withAudio ? m_demuxer->duration() : 0;
}

int ZTDemuxerPlayerSource::nextAudioFrame(ZTAudioFrame **frame)
{
    *frame = m_withAudio ? m_demuxer->nextAudioFrame() : nullptr;
    if (*frame)
        return 0;
    // Without audio the end is reported at once. With audio, a missing frame counts as the end
    // only when the demuxer's audio stream says so; otherwise the answer is -1, meaning ask again.
    return !m_withAudio || m_demuxer->isEndOfStream(AudioKind) ? 1 : -1;
}

int ZTDemuxerPlayerSource::seekTo(int64_t timeUs)
{
    // A true result from the demuxer means it moved; a refused seek is counted and answered with
    // 1.
    if (m_demuxer->seekTo(timeUs))
        return 0;
    ++m_refusedSeeks;
    return 1;
}

bool ZTDemuxerPlayerSource::hasAudio()
{
    return m_withAudio && m_demuxer->hasAudioDecoder();
}

int64_t ZTDemuxerPlayerSource::videoDuration()
{
    return m_demuxer->duration();
}

int ZTDemuxerPlayerSource::nextVideoFrame(ZTVideoFrame **frame)
{
    *frame = m_demuxer->nextVideoFrame();
    if (*frame) {
        ++m_pictures;
        return 0;
    }
    return m_demuxer->isEndOfStream(VideoKind) ? 1 : -1;
}

bool ZTDemuxerPlayerSource::hasVideo()
{
    return m_demuxer->hasVideoDecoder();
}

int64_t ZTDemuxerPlayerSource::duration()
{
    return m_demuxer->duration();
}

ZTVideoDescription *ZTDemuxerPlayerSource::videoDescription()
{
    // Borrowed: this source keeps its reference until destruction.
    return m_videoDescription;
}

float ZTDemuxerPlayerSource::frameRate()
{
    return m_demuxer->frameRate();
}
