/*
 * Signed 16-bit PCM options, which several subclasses reuse unchanged: AAC's sample rates up to 48
 * kHz plus 96 kHz, bit rates up to 320 kbps, mono or stereo.
 */
#include "ZTCodeS16LEMeta.h"

#include "ZTCodecOptionTables.h"

ZTCodeS16LEMeta::ZTCodeS16LEMeta(int codec) : ZTCodecMeta(codec)
{
    const ZTOptionRows &sampleRates = ZTCodecOptionTables::aacSampleRates();
    addSampleRates(sampleRates.through(48000) + sampleRates.pick({"96 khz"}));
    addBitRates(ZTCodecOptionTables::aacBitRates().through(320000));
    addChannels(ZTCodecOptionTables::aacChannels().pick({"Auto", "MONO", "STEREO"}));
}
