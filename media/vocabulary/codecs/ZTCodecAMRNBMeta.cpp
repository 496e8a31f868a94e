/*
 * AMR narrow band options: 8 kHz and mono only, with AAC's bit rates up to 320 kbps.
 */
#include "ZTCodecAMRNBMeta.h"

#include "ZTCodecOptionTables.h"

ZTCodecAMRNBMeta::ZTCodecAMRNBMeta(int codec) : ZTCodecMeta(codec)
{
    addSampleRates(ZTCodecOptionTables::aacSampleRates().pick({"Auto", "8 khz"}));
    addBitRates(ZTCodecOptionTables::aacBitRates().through(320000));
    addChannels(ZTCodecOptionTables::aacChannels().pick({"Auto", "MONO"}));
}
