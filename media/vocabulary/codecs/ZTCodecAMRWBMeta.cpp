/*
 * AMR wide band options: 16 kHz and mono only, with AAC's bit rates up to 320 kbps; codecs 13 and
 * 14 both get it.
 */
#include "ZTCodecAMRWBMeta.h"

#include "ZTCodecOptionTables.h"

ZTCodecAMRWBMeta::ZTCodecAMRWBMeta(int codec) : ZTCodecMeta(codec)
{
    addSampleRates(ZTCodecOptionTables::aacSampleRates().pick({"Auto", "16 khz"}));
    addBitRates(ZTCodecOptionTables::aacBitRates().through(320000));
    addChannels(ZTCodecOptionTables::aacChannels().pick({"Auto", "MONO"}));
}
