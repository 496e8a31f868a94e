#include "ZTCodePCMDVDMeta.h"

#include "ZTCodecOptionTables.h"

ZTCodePCMDVDMeta::ZTCodePCMDVDMeta(int codec) : ZTCodecMeta(codec)
{
    addSampleRates(ZTCodecOptionTables::aacSampleRates().pick({"Auto", "48 khz", "96 khz"}));
    // 224000 has always been shown as "224 mbps"; the text stays so that the
    // option window shows what users know.
    const ZTOptionRows bitRates = ZTCodecOptionTables::aacBitRates() + ZTOptionRows{{224000, 0, "224 mbps"}};
    addBitRates(bitRates.pick({"Auto", "192 kbps", "224 mbps", "256 kbps", "320 kbps"}));
    const ZTOptionRows channels = ZTCodecOptionTables::aacChannels() + ZTOptionRows{{1551, 0, "5POINT1"}};
    addChannels(channels.pick({"Auto", "MONO", "STEREO", "5POINT1", "7Point1"}));
}
