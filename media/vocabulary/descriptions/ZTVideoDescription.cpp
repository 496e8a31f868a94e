/*
 * Describes a video format in one of two ways. It is either measured from an FFmpeg codec context
 * or frame, or it is a preset whose width, height and time base come from the resolution and
 * frame-rate options at the selected indices. Effective values are computed on every read. Storage
 * keeps only the codec number, the sample aspect ratio and the three option lists.
 */
#include "ZTVideoDescription.h"

#include "ZTCodecCatalog.h"
#include "ZTFrameRateDescription.h"
#include "ZTOptionLists.h"
#include "ZTResolutionDescription.h"
#include "ZTStorage.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {
// This is the codec number used by default construction and by frames, which carry no codec id.
const int DefaultVideoCodec = 101;
}

// The width and height markers make width() and height() read the resolution options rather than
// stored numbers.
ZTVideoDescription::ZTVideoDescription()
    : ZTFrameDescription(DefaultVideoCodec, AV_PIX_FMT_YUV420P),
      m_width(WidthFromOptions),
      m_height(HeightFromOptions),
      m_sampleAspectRatioNum(0),
      m_sampleAspectRatioDen(0),
      m_frameRateIndex(0),
      m_resolutionIndex(0)
{
}

// The codec id is mapped to the catalogue's codec number. The time base and bit rate are explicit,
// so the options are never consulted.
ZTVideoDescription::ZTVideoDescription(const AVCodecContext *context)
    : ZTFrameDescription(codecForAVCodecId(context->codec_id), context->pix_fmt),
      m_width(context->width),
      m_height(context->height),
      m_sampleAspectRatioNum(context->sample_aspect_ratio.num),
      m_sampleAspectRatioDen(context->sample_aspect_ratio.den),
      m_frameRateIndex(0),
      m_resolutionIndex(0)
{
    setTimeBase(context->time_base.num, context->time_base.den);
    setBitRate(context->bit_rate);
}

ZTVideoDescription::ZTVideoDescription(const AVFrame *frame, const AVRational *timeBase)
    : ZTFrameDescription(DefaultVideoCodec, frame->format),
      m_width(frame->width),
      m_height(frame->height),
      m_sampleAspectRatioNum(frame->sample_aspect_ratio.num),
      m_sampleAspectRatioDen(frame->sample_aspect_ratio.den),
      m_frameRateIndex(0),
      m_resolutionIndex(0)
{
    // A null time base leaves 0/0, so timeBaseNum() then falls back to the frame-rate options.
    if (timeBase)
        setTimeBase(timeBase->num, timeBase->den);
}

ZTVideoDescription::ZTVideoDescription(const ZTVideoDescription &other)
    : ZTFrameDescription(other),
      ZTStorageObject(other),
      m_width(other.m_width),
      m_height(other.m_height),
      m_sampleAspectRatioNum(other.m_sampleAspectRatioNum),
      m_sampleAspectRatioDen(other.m_sampleAspectRatioDen),
      m_frameRateIndex(other.m_frameRateIndex),
      m_resolutionIndex(other.m_resolutionIndex)
{
    // The new object's lists start empty, so they end with other's entries. The indices were
    // copied above.
    ZTOptionLists::appendCopies(m_resolutions, other.m_resolutions);
    ZTOptionLists::appendCopies(m_frameRates, other.m_frameRates);
}

ZTVideoDescription &ZTVideoDescription::operator=(const ZTVideoDescription &other)
{
    if (this == &other)
        return *this;
    // The resolution and frame-rate indices are not assigned, and the lists are appended to. This
    // gives other's values on a fresh description with every index at 0.
    assignFrom(other);
    m_width = other.m_width;
    m_height = other.m_height;
    m_sampleAspectRatioNum = other.m_sampleAspectRatioNum;
    m_sampleAspectRatioDen = other.m_sampleAspectRatioDen;
    ZTOptionLists::appendCopies(m_resolutions, other.m_resolutions);
    ZTOptionLists::appendCopies(m_frameRates, other.m_frameRates);
    return *this;
}

ZTVideoDescription::~ZTVideoDescription() = default;

int ZTVideoDescription::width() const
{
    // An explicit width wins. With no resolution options the marker itself is returned, not 0.
    // When options exist but none is selected, the result is 0.
    if (m_width != WidthFromOptions)
        return m_width;
    if (m_resolutions.empty())
        return WidthFromOptions;
    const ZTResolutionDescription *option = ZTOptionLists::selected(m_resolutions, m_resolutionIndex);
    return option ? static_cast<int>(option->valueAt(0)) : 0;
}

int ZTVideoDescription::height() const
{
    if (m_height != HeightFromOptions)
        return m_height;
    if (m_resolutions.empty())
        return HeightFromOptions;
    const ZTResolutionDescription *option = ZTOptionLists::selected(m_resolutions, m_resolutionIndex);
    return option ? static_cast<int>(option->valueAt(1)) : 0;
}

int ZTVideoDescription::timeBaseNum() const
{
    if (rawTimeBaseNum() != 0)
        return rawTimeBaseNum();
    // A frame-rate option is a time base. For example, with the H.264 frame rates and index 3,
    // this returns 1001 and timeBaseDen() returns 24000.
    const ZTFrameRateDescription *option = ZTOptionLists::selected(m_frameRates, m_frameRateIndex);
    return option ? static_cast<int>(option->valueAt(0)) : 0;
}

int ZTVideoDescription::timeBaseDen() const
{
    if (rawTimeBaseDen() != 0)
        return rawTimeBaseDen();
    const ZTFrameRateDescription *option = ZTOptionLists::selected(m_frameRates, m_frameRateIndex);
    return option ? static_cast<int>(option->valueAt(1)) : 0;
}

int64_t ZTVideoDescription::displayWidth() const
{
    const int64_t w = width();
    // The sample aspect ratio stretches the stored width, e.g. 720 with 16/15 gives 720*16/15 =
    // 768. A zero part, or two equal parts, returns the width unchanged. The 64-bit width keeps
    // the product from overflowing int.
    if (m_sampleAspectRatioNum != 0 && m_sampleAspectRatioDen != 0 && m_sampleAspectRatioNum != m_sampleAspectRatioDen)
        return w * m_sampleAspectRatioNum / m_sampleAspectRatioDen;
    return w;
}

void ZTVideoDescription::setSampleAspectRatio(int num, int den)
{
    m_sampleAspectRatioNum = num;
    m_sampleAspectRatioDen = den;
}

float ZTVideoDescription::aspectValue() const
{
    // A zero part counts as square pixels, so 0/0 and 1/1 give the same value.
    if (m_sampleAspectRatioNum == 0 || m_sampleAspectRatioDen == 0)
        return 1.0f;
    return static_cast<float>(m_sampleAspectRatioNum) / static_cast<float>(m_sampleAspectRatioDen);
}

bool ZTVideoDescription::isEqual(const ZTVideoDescription &other) const
{
    // The float ratios are compared exactly. Time base, codec and bit rate are not compared.
    return width() == other.width() && height() == other.height() && format() == other.format()
           && aspectValue() == other.aspectValue();
}

bool ZTVideoDescription::readFromStorage(ZTStorage *storage, int index)
{
    char entryName[512];
    // The entry name is the class name plus the index, e.g. index 0 gives "ZTVideoDescription_0".
    // writeToStorage builds the same name.
    snprintf(entryName, sizeof entryName, "%s_%d", "ZTVideoDescription", index);
    if (!storage->enterEntry(entryName))
        return false;
    setCodec(static_cast<int>(storage->readInt("m_codecID")));
    // Width and height are not stored, so they keep whatever this object already held.
    m_sampleAspectRatioNum = static_cast<int>(storage->readInt("m_sampleAspectRatioNum"));
    m_sampleAspectRatioDen = static_cast<int>(storage->readInt("m_sampleAspectRatioDen"));
    // The order matches writeToStorage: resolutions, then bit rates, then frame rates.
    ZTOptionLists::read(storage, m_resolutions);
    readBitRateOptions(storage);
    ZTOptionLists::read(storage, m_frameRates);
    // Every selection restarts at index 0, the Auto row in the shared tables.
    setBitRateIndex(0);
    m_frameRateIndex = 0;
    m_resolutionIndex = 0;
    storage->leaveEntry();
    return true;
}

void ZTVideoDescription::writeToStorage(ZTStorage *storage, int index)
{
    char entryName[512];
    snprintf(entryName, sizeof entryName, "%s_%d", "ZTVideoDescription", index);
    storage->beginEntry(entryName);
    storage->writeInt("m_codecID", codec());
    // Writes the raw aspect fields, including 0 for "unset", so a loaded description gets back the
    // same ratio.
    storage->writeInt("m_sampleAspectRatioNum", m_sampleAspectRatioNum);
    storage->writeInt("m_sampleAspectRatioDen", m_sampleAspectRatioDen);
    ZTOptionLists::write(storage, m_resolutions);
    writeBitRateOptions(storage);
    ZTOptionLists::write(storage, m_frameRates);
    storage->leaveEntry();
}
