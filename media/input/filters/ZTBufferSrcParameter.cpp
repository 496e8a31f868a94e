/*
 * Keeps copies of a video or audio description and an optional hardware device reference, and
 * turns them into the argument text of FFmpeg's buffer (video) or abuffer (audio) source.
 * arguments() rewrites one fixed buffer on each call, so the text it returns holds until the next
 * call. When both descriptions are present, video wins.
 */
#include "ZTBufferSrcParameter.h"

#include "ZTAudioDescription.h"
#include "ZTVideoDescription.h"

#include <cstdio>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/samplefmt.h>
}

ZTBufferSrcParameter::ZTBufferSrcParameter() : m_arguments()
{
}

// Copies are taken, so later changes to the caller's descriptions do not reach the graph.
ZTBufferSrcParameter::ZTBufferSrcParameter(const ZTVideoDescription *video, const ZTAudioDescription *audio)
    : m_video(ZTRef<ZTVideoDescription>::adopt(video ? new ZTVideoDescription(*video) : nullptr)),
      m_audio(ZTRef<ZTAudioDescription>::adopt(audio ? new ZTAudioDescription(*audio) : nullptr)),
      m_arguments()
{
}

ZTBufferSrcParameter::~ZTBufferSrcParameter() = default;

void ZTBufferSrcParameter::setVideoDescription(const ZTVideoDescription *video)
{
    m_video = ZTRef<ZTVideoDescription>::adopt(video ? new ZTVideoDescription(*video) : nullptr);
}

void ZTBufferSrcParameter::setHardwareDevice(AVBufferRef *device)
{
    // The old reference goes first, so a null device, or one without a buffer, leaves none behind.
    m_hardwareDevice.reset();
    if (device && device->buffer)
        m_hardwareDevice.reset(av_buffer_ref(device));
}

const char *ZTBufferSrcParameter::arguments()
{
    // Cleared first, so a parameter without descriptions answers an empty text.
    m_arguments[0] = '\0';
    if (m_video) {
        // FFmpeg writes an unknown pixel aspect as 0/1; a bare 0/0 (a fresh
        // description) would make the buffer source refuse the whole text.
        const bool aspectKnown = m_video->sampleAspectRatioDen() != 0;
        // For example, a 1920x1080 description with time base 1/25 and an unknown aspect gives
        // video_size=1920x1080, time_base=1/25 and pixel_aspect=0/1.
        snprintf(m_arguments, sizeof m_arguments, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                 m_video->width(), m_video->height(), m_video->format(), m_video->timeBaseNum(), m_video->timeBaseDen(),
                 aspectKnown ? m_video->sampleAspectRatioNum() : 0, aspectKnown ? m_video->sampleAspectRatioDen() : 1);
        return m_arguments;
    }
    if (!m_audio)
        return m_arguments;
    // An unknown format has no name; the audio source then refuses the text.
    const char *format = av_get_sample_fmt_name(static_cast<AVSampleFormat>(m_audio->format()));
    if (!format)
        format = "";
    // The mask goes out in hex; stereo, for example, is 0x3.
    const auto layout = static_cast<unsigned long long>(m_audio->channelLayout());
    // The time base is written only when both of its parts are non-zero; otherwise the audio
    // source's own default is used.
    if (m_audio->timeBaseNum() != 0 && m_audio->timeBaseDen() != 0)
        snprintf(m_arguments, sizeof m_arguments, "time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=0x%llx",
                 m_audio->timeBaseNum(), m_audio->timeBaseDen(), m_audio->sampleRate(), format, layout);
    else
        snprintf(m_arguments, sizeof m_arguments, "sample_rate=%d:sample_fmt=%s:channel_layout=0x%llx",
                 m_audio->sampleRate(), format, layout);
    return m_arguments;
}
