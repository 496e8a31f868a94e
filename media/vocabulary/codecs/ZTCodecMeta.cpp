/*
 * Builds a codec's option lists. Each single add call wraps one value in a new description object
 * and appends it. Each run-based add feeds every row of a ZTOptionRows through the single add of
 * its kind, so list order is row order. Subclass constructors do all the filling, and nothing
 * removes entries afterwards.
 */
#include "ZTCodecMeta.h"

#include "ZTBitRateDescription.h"
#include "ZTChannelDescription.h"
#include "ZTFrameRateDescription.h"
#include "ZTOptionLists.h"
#include "ZTOptionRows.h"
#include "ZTResolutionDescription.h"
#include "ZTSampleRateDescription.h"

ZTCodecMeta::ZTCodecMeta(int codec) : m_codec(codec)
{
}

ZTCodecMeta::~ZTCodecMeta() = default;

void ZTCodecMeta::addResolution(int64_t width, int64_t height, const char *text)
{
    // adopt takes over the reference that new returns, so the vector's ZTRef is the owner. No
    // check is made for a duplicate entry, so adding the same size twice lists it twice.
    m_resolutions.push_back(ZTRef<ZTResolutionDescription>::adopt(new ZTResolutionDescription(width, height, text)));
}

void ZTCodecMeta::addFrameRate(int64_t timeBaseNum, int64_t timeBaseDen, const char *text)
{
    m_frameRates.push_back(
        ZTRef<ZTFrameRateDescription>::adopt(new ZTFrameRateDescription(timeBaseNum, timeBaseDen, text)));
}

void ZTCodecMeta::addBitRate(int64_t bitsPerSecond, const char *text)
{
    m_bitRates.push_back(ZTRef<ZTBitRateDescription>::adopt(new ZTBitRateDescription(bitsPerSecond, text)));
}

void ZTCodecMeta::addSampleRate(int64_t samplesPerSecond, const char *text)
{
    m_sampleRates.push_back(ZTRef<ZTSampleRateDescription>::adopt(new ZTSampleRateDescription(samplesPerSecond, text)));
}

void ZTCodecMeta::addChannel(int64_t layoutMask, const char *text)
{
    m_channels.push_back(ZTRef<ZTChannelDescription>::adopt(new ZTChannelDescription(layoutMask, text)));
}

void ZTCodecMeta::addResolutions(const ZTOptionRows &rows)
{
    // Resolutions use both row numbers, first as width and second as height, e.g. {640, 480, ...}
    // gives 640 by 480.
    for (const ZTOptionRow &row : rows)
        addResolution(row.first, row.second, row.text);
}

void ZTCodecMeta::addFrameRates(const ZTOptionRows &rows)
{
    for (const ZTOptionRow &row : rows)
        addFrameRate(row.first, row.second, row.text);
}

void ZTCodecMeta::addBitRates(const ZTOptionRows &rows)
{
    // Bit-rate, sample-rate and channel rows use only row.first. row.second is ignored, and it is
    // 0 in every shared table.
    for (const ZTOptionRow &row : rows)
        addBitRate(row.first, row.text);
}

void ZTCodecMeta::addSampleRates(const ZTOptionRows &rows)
{
    for (const ZTOptionRow &row : rows)
        addSampleRate(row.first, row.text);
}

void ZTCodecMeta::addChannels(const ZTOptionRows &rows)
{
    for (const ZTOptionRow &row : rows)
        addChannel(row.first, row.text);
}
