/*
 * MP3 options: AAC's sample rates up to 48 kHz, all of AAC's bit rates, mono or stereo.
 */
#include "ZTCodecMP3Meta.h"

#include "ZTCodecOptionTables.h"

ZTCodecMP3Meta::ZTCodecMP3Meta(int codec) : ZTCodecMeta(codec)
{
    addSampleRates(ZTCodecOptionTables::aacSampleRates().through(48000));
    addBitRates(ZTCodecOptionTables::aacBitRates());
    addChannels(ZTCodecOptionTables::aacChannels().pick({"Auto", "MONO", "STEREO"}));
}
