#pragma once

#include "ZTChannelDescription.h"
#include "ZTFrameDescription.h"
#include "ZTRef.h"
#include "ZTSampleRateDescription.h"
#include "ZTStorageObject.h"

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVRational;

// Format of an audio stream or block: sample format and rate, channel count
// and layout (an FFmpeg native mask; 0 means the default layout of the
// channel count), samples per frame, bit rate.
class ZTAudioDescription : public ZTFrameDescription, public ZTStorageObject {
public:
    static constexpr int LayoutNameSize = 128;

    ZTAudioDescription();
    explicit ZTAudioDescription(const AVCodecContext *context);
    // timeBase may be null (time base 0/0).
    ZTAudioDescription(const AVFrame *frame, const AVRational *timeBase);
    ZTAudioDescription(const ZTAudioDescription &other);
    // Copies the scalars (without the selected indices) and appends copies of
    // other's options; meant for freshly made default descriptions.
    ZTAudioDescription &operator=(const ZTAudioDescription &other);
    ~ZTAudioDescription() override;

    // Effective sample rate: the explicit one, else the selected option's.
    int sampleRate() const;
    int rawSampleRate() const { return m_sampleRate; }
    void setSampleRate(int rate) { m_sampleRate = rate; }
    int samples() const { return m_samples; }
    void setSamples(int samples) { m_samples = samples; }
    int channels() const { return m_channels; }
    // Sets the count and its default layout.
    void setChannels(int channels);
    // The layout, or the default layout of the channel count when it is 0
    // (which is then kept).
    uint64_t channelLayout() const;
    void setChannelLayout(uint64_t layout) { m_channelLayout = layout; }
    // FFmpeg's name of the default layout of the channel count ("stereo").
    const char *layoutName() const;
    // Bytes of one sample across all channels (interleaved view).
    int bytesPerSample() const;

    int sampleRateIndex() const { return m_sampleRateIndex; }
    void setSampleRateIndex(int index) { m_sampleRateIndex = index; }
    int channelIndex() const { return m_channelIndex; }
    void setChannelIndex(int index) { m_channelIndex = index; }
    int sampleRateOptionCount() const { return static_cast<int>(m_sampleRates.size()); }
    ZTSampleRateDescription *sampleRateOptionAt(int index) const { return m_sampleRates[index].get(); }
    void appendSampleRateOption(ZTSampleRateDescription *option)
    {
        m_sampleRates.push_back(ZTRef<ZTSampleRateDescription>::adopt(option));
    }
    int channelOptionCount() const { return static_cast<int>(m_channelOptions.size()); }
    ZTChannelDescription *channelOptionAt(int index) const { return m_channelOptions[index].get(); }
    void appendChannelOption(ZTChannelDescription *option)
    {
        m_channelOptions.push_back(ZTRef<ZTChannelDescription>::adopt(option));
    }

    // Same layout, sample format, sample rate and channel count: no
    // resampling is needed between the two.
    bool isEqual(const ZTAudioDescription &other) const;

    bool readFromStorage(ZTStorage *storage, int index) override;
    void writeToStorage(ZTStorage *storage, int index) override;

private:
    // Changed only by its holder while no other thread can see it: a
    // frame's description is then shared by reference and only read, a
    // preset's stays on the thread that loaded the catalogue.
    std::vector<ZTRef<ZTSampleRateDescription>> m_sampleRates;
    std::vector<ZTRef<ZTChannelDescription>> m_channelOptions;
    int m_sampleRate;
    int m_samples;
    int m_channels;
    // Written by the const channelLayout() and layoutName(): not safe from
    // two threads at once on the same description.
    mutable uint64_t m_channelLayout;
    mutable char m_layoutText[LayoutNameSize];
    int m_sampleRateIndex;
    int m_channelIndex;
};
