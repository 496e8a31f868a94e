#pragma once

#include "ZTBitRateDescription.h"
#include "ZTChannelDescription.h"
#include "ZTFrameRateDescription.h"
#include "ZTObject.h"
#include "ZTRef.h"
#include "ZTResolutionDescription.h"
#include "ZTSampleRateDescription.h"

#include <cstdint>
#include <vector>

class ZTOptionRows;

// The options a codec offers, each list in display order and starting with an
// "Auto" entry whose numbers are 0. Video codecs fill resolutions, frame rates
// and bit rates; audio codecs sample rates, bit rates and channels. Entries
// are borrowed by callers; the meta owns them.
class ZTCodecMeta : public ZTObject {
public:
    explicit ZTCodecMeta(int codec);
    ~ZTCodecMeta() override;

    // The codec number this meta was created for.
    int codec() const { return m_codec; }

    int resolutionCount() const { return static_cast<int>(m_resolutions.size()); }
    ZTResolutionDescription *resolutionAt(int index) const { return m_resolutions[index].get(); }
    int frameRateCount() const { return static_cast<int>(m_frameRates.size()); }
    ZTFrameRateDescription *frameRateAt(int index) const { return m_frameRates[index].get(); }
    int bitRateCount() const { return static_cast<int>(m_bitRates.size()); }
    ZTBitRateDescription *bitRateAt(int index) const { return m_bitRates[index].get(); }
    int sampleRateCount() const { return static_cast<int>(m_sampleRates.size()); }
    ZTSampleRateDescription *sampleRateAt(int index) const { return m_sampleRates[index].get(); }
    int channelCount() const { return static_cast<int>(m_channels.size()); }
    ZTChannelDescription *channelAt(int index) const { return m_channels[index].get(); }

protected:
    void addResolution(int64_t width, int64_t height, const char *text);
    void addFrameRate(int64_t timeBaseNum, int64_t timeBaseDen, const char *text);
    void addBitRate(int64_t bitsPerSecond, const char *text);
    void addSampleRate(int64_t samplesPerSecond, const char *text);
    void addChannel(int64_t layoutMask, const char *text);
    // Append every row of a run, in order.
    void addResolutions(const ZTOptionRows &rows);
    void addFrameRates(const ZTOptionRows &rows);
    void addBitRates(const ZTOptionRows &rows);
    void addSampleRates(const ZTOptionRows &rows);
    void addChannels(const ZTOptionRows &rows);

private:
    ZTCodecMeta(const ZTCodecMeta &) = delete;
    ZTCodecMeta &operator=(const ZTCodecMeta &) = delete;

    // Filled by the constructors, never changed after.
    int m_codec;
    std::vector<ZTRef<ZTResolutionDescription>> m_resolutions;
    std::vector<ZTRef<ZTFrameRateDescription>> m_frameRates;
    std::vector<ZTRef<ZTBitRateDescription>> m_bitRates;
    std::vector<ZTRef<ZTSampleRateDescription>> m_sampleRates;
    std::vector<ZTRef<ZTChannelDescription>> m_channels;
};
