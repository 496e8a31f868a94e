/*
 * Builds the option text of FFmpeg's aformat filter from the sample format, rate and channel mask
 * fixed in the constructor, formatted through the base class's render.
 */
#include "ZTAFormatParameter.h"

#include "ZTChannelLayout.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

ZTAFormatParameter::ZTAFormatParameter(int sampleFormat, int sampleRate, uint64_t channelLayout)
    : ZTFilterParameter("format", AFormat),
      m_sampleFormat(sampleFormat),
      m_sampleRate(sampleRate),
      m_channelLayout(channelLayout)
{
}

const char *ZTAFormatParameter::description()
{
    char layout[LayoutTextSize];
    // The layout is written as text into the local buffer, bounded by its size, so the mask needs
    // no name of its own here.
    ZTChannelLayout::describe(m_channelLayout, layout, sizeof layout);
    // An unknown format has no name; the empty text then fails to parse.
    const char *format = av_get_sample_fmt_name(static_cast<AVSampleFormat>(m_sampleFormat));
    // For example, the s16 format at 48000 Hz gives sample_fmts=s16, then the layout text, then
    // sample_rates=48000.
    return render("aformat=sample_fmts=%s:channel_layouts=%s:sample_rates=%d", format ? format : "", layout,
                  m_sampleRate);
}
