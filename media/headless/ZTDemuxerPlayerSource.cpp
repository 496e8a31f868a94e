/*
 * Adapts a demuxer source to the player's pull interface. The constructor opens the demuxer and,
 * only if that succeeds, takes the video description, the stream orientation and the field order
 * for the deinterlacer. Audio calls answer nothing and Ended when audio is off. Video pulls go
 * through the deinterlacer, which draws pictures from the demuxer.
 */
#include "ZTDemuxerPlayerSource.h"

#include "ZTDeinterlacer.h"
#include "ZTDemuxerSource.h"
#include "ZTIOSource.h"
#include "ZTMediaKind.h"
#include "ZTPullResult.h"
#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

extern "C" {
#include <libavcodec/codec_par.h>
}

namespace {
}

// Members start in their header order, so m_open is already set when m_videoDescription reads it.
ZTDemuxerPlayerSource::ZTDemuxerPlayerSource(const std::string &path, bool withAudio)
    : m_demuxer(ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(path.c_str()))),
      m_deinterlacer(ZTRef<ZTDeinterlacer>::adopt(new ZTDeinterlacer(true))),
      m_withAudio(withAudio),
      m_open(m_demuxer->open(0) == 0),
      m_videoDescription(ZTRef<ZTVideoDescription>::adopt(m_open ? m_demuxer->videoDescription() : nullptr))
{
    if (!m_open)
        return;
    ZTIOSource *input = m_demuxer->ioSource();
    m_orientation = input->streamOrientation(input->videoStream());
    // Without video parameters the deinterlacer keeps the field order it was built with.
    if (const AVCodecParameters *video = input->videoParameters())
        m_deinterlacer->setFieldOrder(video->field_order);
}

ZTDemuxerPlayerSource::~ZTDemuxerPlayerSource() = default;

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
        return ZTPullResult::Frame;
    // With audio off this answers Ended at once. Otherwise it answers NothingNow until the demuxer
    // marks the audio stream at its end.
    return !m_withAudio || m_demuxer->isEndOfStream(ZTMediaKind::Audio) ? ZTPullResult::Ended
                                                                        : ZTPullResult::NothingNow;
}

void ZTDemuxerPlayerSource::setDeinterlaceMode(int mode)
{
    m_deinterlacer->setMode(mode);
}

int ZTDemuxerPlayerSource::seekTo(int64_t timeUs)
{
    // The deinterlacer is reset even when the demuxer then refuses the seek, which is counted and
    // answered with 1.
    m_deinterlacer->reset();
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

// The deinterlacer gets two callbacks: one pulls a decoded picture, the other says whether video
// has ended.
int ZTDemuxerPlayerSource::nextVideoFrame(ZTVideoFrame **frame)
{
    *frame = m_deinterlacer->next([this] { return m_demuxer->nextVideoFrame(); },
                                  [this] { return m_demuxer->isEndOfStream(ZTMediaKind::Video); });
    if (*frame) {
        (*frame)->setOrientation(m_orientation);
        ++m_pictures;
        return ZTPullResult::Frame;
    }
    // A null picture is Ended only once the demuxer reports the video stream at its end.
    return m_demuxer->isEndOfStream(ZTMediaKind::Video) ? ZTPullResult::Ended : ZTPullResult::NothingNow;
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
    return m_videoDescription.get();
}

float ZTDemuxerPlayerSource::frameRate()
{
    return m_demuxer->frameRate();
}
