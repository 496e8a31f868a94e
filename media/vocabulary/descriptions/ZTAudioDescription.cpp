/*
 * Describes an audio format in one of two ways. It is either measured from an FFmpeg codec context
 * or decoded frame, or it is a preset whose zero fields fall back to options chosen by index.
 * sampleRate() and channelLayout() work out the effective value when read. The storage methods
 * save and load only the codec number and the three option lists.
 */
#include "ZTAudioDescription.h"

#include "ZTChannelDescription.h"
#include "ZTChannelLayout.h"
#include "ZTCodecCatalog.h"
#include "ZTOptionLists.h"
#include "ZTSampleRateDescription.h"
#include "ZTStorage.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {
// This is the codec number used by default construction and by frames, since a frame carries no
// codec id.
const int DefaultAudioCodec = 1;
}

ZTAudioDescription::ZTAudioDescription()
    : ZTFrameDescription(DefaultAudioCodec, AV_SAMPLE_FMT_S16),
      m_sampleRate(0),
      m_samples(0),
      m_channels(0),
      m_channelLayout(0),
      m_layoutText(),
      m_sampleRateIndex(0),
      m_channelIndex(0)
{
}

// The codec id is mapped to the catalogue's codec number. Samples per frame is not taken from the
// context and stays 0.
ZTAudioDescription::ZTAudioDescription(const AVCodecContext *context)
    : ZTFrameDescription(codecForAVCodecId(context->codec_id), context->sample_fmt),
      m_sampleRate(context->sample_rate),
      m_samples(0),
      m_channels(context->ch_layout.nb_channels),
      m_channelLayout(ZTChannelLayout::maskOf(context->ch_layout)),
      m_layoutText(),
      m_sampleRateIndex(0),
      m_channelIndex(0)
{
    setTimeBase(context->time_base.num, context->time_base.den);
    setBitRate(context->bit_rate);
}

ZTAudioDescription::ZTAudioDescription(const AVFrame *frame, const AVRational *timeBase)
    : ZTFrameDescription(DefaultAudioCodec, frame->format),
      m_sampleRate(frame->sample_rate),
      m_samples(frame->nb_samples),
      m_channels(frame->ch_layout.nb_channels),
      m_channelLayout(ZTChannelLayout::maskOf(frame->ch_layout)),
      m_layoutText(),
      m_sampleRateIndex(0),
      m_channelIndex(0)
{
    // A null time base leaves the 0/0 set by the base constructor.
    if (timeBase)
        setTimeBase(timeBase->num, timeBase->den);
}

ZTAudioDescription::ZTAudioDescription(const ZTAudioDescription &other)
    : ZTFrameDescription(other),
      ZTStorageObject(other),
      m_sampleRate(other.m_sampleRate),
      m_samples(other.m_samples),
      m_channels(other.m_channels),
      m_channelLayout(other.m_channelLayout),
      m_layoutText(),
      m_sampleRateIndex(other.m_sampleRateIndex),
      m_channelIndex(other.m_channelIndex)
{
    // The option lists of a new object start empty, so appending gives them exactly other's
    // entries.
    ZTOptionLists::appendCopies(m_sampleRates, other.m_sampleRates);
    ZTOptionLists::appendCopies(m_channelOptions, other.m_channelOptions);
}

ZTAudioDescription &ZTAudioDescription::operator=(const ZTAudioDescription &other)
{
    if (this == &other)
        return *this;
    // The selected indices are left as they are, and the option lists are appended to. On a
    // freshly made default description, the result matches other with every index at 0.
    assignFrom(other);
    m_sampleRate = other.m_sampleRate;
    m_samples = other.m_samples;
    m_channels = other.m_channels;
    m_channelLayout = other.m_channelLayout;
    ZTOptionLists::appendCopies(m_sampleRates, other.m_sampleRates);
    ZTOptionLists::appendCopies(m_channelOptions, other.m_channelOptions);
    return *this;
}

ZTAudioDescription::~ZTAudioDescription() = default;

int ZTAudioDescription::sampleRate() const
{
    if (m_sampleRate != 0)
        return m_sampleRate;
    // The option is used only when no explicit rate is set. For example, with the AAC sample-rate
    // options and index 9, this returns 48000. If no option is selected, the rate is 0.
    const ZTSampleRateDescription *option = ZTOptionLists::selected(m_sampleRates, m_sampleRateIndex);
    return option ? static_cast<int>(option->valueAt(0)) : 0;
}

void ZTAudioDescription::setChannels(int channels)
{
    m_channels = channels;
    // Resets the layout so that a mask left over from an earlier channel count is not kept.
    m_channelLayout = ZTChannelLayout::defaultMask(channels);
}

uint64_t ZTAudioDescription::channelLayout() const
{
    // A zero layout is filled in once and then kept. This const method writes through the mutable
    // field.
    if (m_channelLayout == 0)
        m_channelLayout = ZTChannelLayout::defaultMask(m_channels);
    return m_channelLayout;
}

const char *ZTAudioDescription::layoutName() const
{
    // Uses the count's default mask rather than m_channelLayout, so the name does not follow a
    // layout set by setChannelLayout.
    ZTChannelLayout::describe(ZTChannelLayout::defaultMask(m_channels), m_layoutText, sizeof m_layoutText);
    return m_layoutText;
}

int ZTAudioDescription::bytesPerSample() const
{
    // For example, S16 (2 bytes) with 2 channels gives 4.
    return av_get_bytes_per_sample(static_cast<AVSampleFormat>(format())) * m_channels;
}

bool ZTAudioDescription::isEqual(const ZTAudioDescription &other) const
{
    // Compares effective values, so a preset whose rate comes from an option can equal a measured
    // description. Samples, codec and bit rate are not compared.
    return channelLayout() == other.channelLayout() && format() == other.format() && sampleRate() == other.sampleRate()
           && m_channels == other.m_channels;
}

bool ZTAudioDescription::readFromStorage(ZTStorage *storage, int index)
{
    char entryName[512];
    // The entry name is the class name plus the index, e.g. index 3 gives "ZTAudioDescription_3".
    // writeToStorage builds the same name.
    snprintf(entryName, sizeof entryName, "%s_%d", "ZTAudioDescription", index);
    if (!storage->enterEntry(entryName))
        return false;
    setCodec(static_cast<int>(storage->readInt("m_codecID")));
    // The order matches writeToStorage: sample rates, then bit rates, then channels.
    ZTOptionLists::read(storage, m_sampleRates);
    readBitRateOptions(storage);
    ZTOptionLists::read(storage, m_channelOptions);
    // Selections restart at index 0, which is the Auto row in the shared tables.
    setBitRateIndex(0);
    m_sampleRateIndex = 0;
    m_channelIndex = 0;
    storage->leaveEntry();
    return true;
}

void ZTAudioDescription::writeToStorage(ZTStorage *storage, int index)
{
    char entryName[512];
    snprintf(entryName, sizeof entryName, "%s_%d", "ZTAudioDescription", index);
    storage->beginEntry(entryName);
    storage->writeInt("m_codecID", codec());
    ZTOptionLists::write(storage, m_sampleRates);
    writeBitRateOptions(storage);
    ZTOptionLists::write(storage, m_channelOptions);
    storage->leaveEntry();
}
