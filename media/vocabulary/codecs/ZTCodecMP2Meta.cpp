/*
 * MPEG audio layer II options from AAC's tables: six sample rates from 16 to 48 kHz, bit rates up
 * to 320 kbps, mono or stereo.
 */
#include "ZTCodecMP2Meta.h"

#include "ZTCodecOptionTables.h"

ZTCodecMP2Meta::ZTCodecMP2Meta(int codec) : ZTCodecMeta(codec)
{
    addSampleRates(ZTCodecOptionTables::aacSampleRates().pick(
        {"Auto", "16 khz", "22.05 khz", "24 khz", "32 khz", "44.1 khz", "48 khz"}));
    addBitRates(ZTCodecOptionTables::aacBitRates().through(320000));
    addChannels(ZTCodecOptionTables::aacChannels().pick({"Auto", "MONO", "STEREO"}));
}
