/*
 * Holds the fields every stream description shares. bitRate() and the virtual time-base getters
 * return an explicit value when one is set, and otherwise read the option at the selected index.
 * Subclasses read and write the bit-rate options between their own lists.
 */
#include "ZTFrameDescription.h"

#include "ZTBitRateDescription.h"
#include "ZTOptionLists.h"

ZTFrameDescription::ZTFrameDescription(int codec, int format)
    : m_codecID(codec), m_format(format), m_timeBaseNum(0), m_timeBaseDen(0), m_bitRate(0), m_bitRateIndex(0)
{
}

ZTFrameDescription::ZTFrameDescription(const ZTFrameDescription &other)
    : ZTObject(other),
      m_codecID(other.m_codecID),
      m_format(other.m_format),
      m_timeBaseNum(other.m_timeBaseNum),
      m_timeBaseDen(other.m_timeBaseDen),
      m_bitRate(other.m_bitRate),
      m_bitRateIndex(other.m_bitRateIndex)
{
    // The new object's list starts empty, so it ends with other's bit-rate entries. The selected
    // index was copied above.
    ZTOptionLists::appendCopies(m_bitRates, other.m_bitRates);
}

ZTFrameDescription::~ZTFrameDescription() = default;

void ZTFrameDescription::setTimeBase(int num, int den)
{
    m_timeBaseNum = num;
    m_timeBaseDen = den;
}

int64_t ZTFrameDescription::bitRate() const
{
    // For example, a bit rate of 0 with the H.264 options and index 3 gives 1500000. If no option
    // is selected, the result is 0.
    if (m_bitRate != 0)
        return m_bitRate;
    const ZTBitRateDescription *option = ZTOptionLists::selected(m_bitRates, m_bitRateIndex);
    return option ? option->valueAt(0) : 0;
}

void ZTFrameDescription::assignFrom(const ZTFrameDescription &other)
{
    m_codecID = other.m_codecID;
    m_format = other.m_format;
    m_timeBaseNum = other.m_timeBaseNum;
    m_timeBaseDen = other.m_timeBaseDen;
    m_bitRate = other.m_bitRate;
    // m_bitRateIndex is not assigned, so it stays 0 on a freshly made description.
    ZTOptionLists::appendCopies(m_bitRates, other.m_bitRates);
}

void ZTFrameDescription::readBitRateOptions(ZTStorage *storage)
{
    ZTOptionLists::read(storage, m_bitRates);
}

void ZTFrameDescription::writeBitRateOptions(ZTStorage *storage) const
{
    ZTOptionLists::write(storage, m_bitRates);
}
