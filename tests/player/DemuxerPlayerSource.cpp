/*
 * Adapts a ZTDemuxerSource to the player's data-source interface. The constructor creates the
 * demuxer and records whether open(0) returned 0. The audio, video and overall durations all
 * report the demuxer's one duration. Frame pulls return 0 with a frame, 1 when that kind has ended
 * and -1 otherwise. The destructor releases the demuxer.
 */
#include "DemuxerPlayerSource.h"

#include "ZTDemuxerSource.h"

namespace {
// Kind numbers passed to isEndOfStream.
const int VideoKind = 0;
const int AudioKind = 1;
}

DemuxerPlayerSource::DemuxerPlayerSource(const std::string &path)
    : m_demuxer(new ZTDemuxerSource(path.c_str())), m_open(m_demuxer->open(0) == 0)
{
}

DemuxerPlayerSource::~DemuxerPlayerSource()
{
    m_demuxer->release();
}

ZTAudioDescription *DemuxerPlayerSource::audioDescription()
{
    return m_demuxer->audioDescription();
}

int64_t DemuxerPlayerSource::audioDuration()
{
    return m_demuxer->duration();
}

int DemuxerPlayerSource::nextAudioFrame(ZTAudioFrame **frame)
{
    *frame = m_demuxer->nextAudioFrame();
    if (*frame)
        return 0;
    return m_demuxer->isEndOfStream(AudioKind) ? 1 : -1;
}

int DemuxerPlayerSource::seekTo(int64_t timeUs)
{
    // Maps a true result from the demuxer to 0 and a false one to 1.
    return m_demuxer->seekTo(timeUs) ? 0 : 1;
}

bool DemuxerPlayerSource::hasAudio()
{
    return m_demuxer->hasAudioDecoder();
}

int64_t DemuxerPlayerSource::videoDuration()
{
    return m_demuxer->duration();
}

int DemuxerPlayerSource::nextVideoFrame(ZTVideoFrame **frame)
{
    *frame = m_demuxer->nextVideoFrame();
    if (*frame) {
        // Only pulls that yield a picture are counted.
        ++m_pictures;
        return 0;
    }
    return m_demuxer->isEndOfStream(VideoKind) ? 1 : -1;
}

bool DemuxerPlayerSource::hasVideo()
{
    return m_demuxer->hasVideoDecoder();
}

int64_t DemuxerPlayerSource::duration()
{
    return m_demuxer->duration();
}

float DemuxerPlayerSource::frameRate()
{
    return m_demuxer->frameRate();
}
