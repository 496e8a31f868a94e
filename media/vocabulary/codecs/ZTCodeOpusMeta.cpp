/*
 * Opus options cut from AAC's tables: 48 kHz only, bit rates from 128 to 320 kbps, and mono or
 * stereo.
 */
#include "ZTCodeOpusMeta.h"

#include "ZTCodecOptionTables.h"

ZTCodeOpusMeta::ZTCodeOpusMeta(int codec) : ZTCodecMeta(codec)
{
    addSampleRates(ZTCodecOptionTables::aacSampleRates().pick({"Auto", "48 khz"}));
    addBitRates(ZTCodecOptionTables::aacBitRates().pick(
        {"Auto", "128 kbps", "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps"}));
    addChannels(ZTCodecOptionTables::aacChannels().pick({"Auto", "MONO", "STEREO"}));
}
