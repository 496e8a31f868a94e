/*
 * Builds AC-3's option lists from AAC's shared tables: three sample rates, AAC's bit rates
 * unchanged, and channel layouts up to 5.1, with the rows for AC-3's own layout names added to
 * AAC's.
 */
#include "ZTCodeAC3Meta.h"

#include "ZTCodecOptionTables.h"

ZTCodeAC3Meta::ZTCodeAC3Meta(int codec) : ZTCodecMeta(codec)
{
    addSampleRates(ZTCodecOptionTables::aacSampleRates().pick({"Auto", "32 khz", "44.1 khz", "48 khz"}));
    addBitRates(ZTCodecOptionTables::aacBitRates());
    // AC-3 names its layouts differently from AAC in places ("5Point1_back").
    const ZTOptionRows channels =
        ZTCodecOptionTables::aacChannels()
        + ZTOptionRows{
            {259, 0, "2_1"},         {1539, 0, "2_2"},     {51, 0, "QUAD"},         {1543, 0, "5Point0"},
            {55, 0, "5Point0_back"}, {1551, 0, "5Point1"}, {63, 0, "5Point1_back"},
        };
    // Only the listed texts are offered, in this order; "SURROUND" and "4Point0" are not among the
    // rows added above, so they come from AAC's table.
    addChannels(channels.pick({"Auto", "MONO", "STEREO", "2_1", "SURROUND", "2_2", "QUAD", "4Point0", "5Point0",
                               "5Point0_back", "5Point1", "5Point1_back"}));
}
