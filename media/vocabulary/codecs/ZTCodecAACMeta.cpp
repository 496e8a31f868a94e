/*
 * AAC takes all three shared audio tables whole; the other audio metas cut their lists from these.
 */
#include "ZTCodecAACMeta.h"

#include "ZTCodecOptionTables.h"

ZTCodecAACMeta::ZTCodecAACMeta(int codec) : ZTCodecMeta(codec)
{
    addSampleRates(ZTCodecOptionTables::aacSampleRates());
    addBitRates(ZTCodecOptionTables::aacBitRates());
    addChannels(ZTCodecOptionTables::aacChannels());
}
