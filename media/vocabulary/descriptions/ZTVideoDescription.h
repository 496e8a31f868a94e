#pragma once

#include "ZTFrameDescription.h"
#include "ZTFrameRateDescription.h"
#include "ZTRef.h"
#include "ZTResolutionDescription.h"
#include "ZTStorageObject.h"

#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVRational;

// Format of a video stream or picture: size, pixel format, sample aspect
// ratio, time base and bit rate, either measured or requested by a preset.
// The raw width 320 and height 160 are the "take it from the resolution
// options" markers of a preset description.
class ZTVideoDescription : public ZTFrameDescription, public ZTStorageObject {
public:
    static constexpr int WidthFromOptions = 320;
    static constexpr int HeightFromOptions = 160;

    ZTVideoDescription();
    explicit ZTVideoDescription(const AVCodecContext *context);
    // timeBase may be null (time base 0/0).
    ZTVideoDescription(const AVFrame *frame, const AVRational *timeBase);
    ZTVideoDescription(const ZTVideoDescription &other);
    // Copies the scalars (without the selected indices) and appends copies of
    // other's options; meant for freshly made default descriptions.
    ZTVideoDescription &operator=(const ZTVideoDescription &other);
    ~ZTVideoDescription() override;

    // Effective values (explicit, else from the selected option).
    int width() const;
    int height() const;
    int timeBaseNum() const override;
    int timeBaseDen() const override;
    // width x aspect when the aspect is set and not 1:1, else width.
    int64_t displayWidth() const;

    int rawWidth() const { return m_width; }
    int rawHeight() const { return m_height; }
    void setWidth(int width) { m_width = width; }
    void setHeight(int height) { m_height = height; }
    int sampleAspectRatioNum() const { return m_sampleAspectRatioNum; }
    int sampleAspectRatioDen() const { return m_sampleAspectRatioDen; }
    void setSampleAspectRatio(int num, int den);
    int frameRateIndex() const { return m_frameRateIndex; }
    void setFrameRateIndex(int index) { m_frameRateIndex = index; }
    int resolutionIndex() const { return m_resolutionIndex; }
    void setResolutionIndex(int index) { m_resolutionIndex = index; }

    int resolutionOptionCount() const { return static_cast<int>(m_resolutions.size()); }
    ZTResolutionDescription *resolutionOptionAt(int index) const { return m_resolutions[index].get(); }
    void appendResolutionOption(ZTResolutionDescription *option)
    {
        m_resolutions.push_back(ZTRef<ZTResolutionDescription>::adopt(option));
    }
    int frameRateOptionCount() const { return static_cast<int>(m_frameRates.size()); }
    ZTFrameRateDescription *frameRateOptionAt(int index) const { return m_frameRates[index].get(); }
    void appendFrameRateOption(ZTFrameRateDescription *option)
    {
        m_frameRates.push_back(ZTRef<ZTFrameRateDescription>::adopt(option));
    }

    // Same size and pixel format and the same aspect value (a ratio with a
    // zero part counts as 1): no scaling is needed between the two.
    bool isEqual(const ZTVideoDescription &other) const;

    bool readFromStorage(ZTStorage *storage, int index) override;
    void writeToStorage(ZTStorage *storage, int index) override;

private:
    float aspectValue() const;

    // Changed only by its holder while no other thread can see it: a
    // frame's description is then shared by reference and only read, a
    // preset's stays on the thread that loaded the catalogue.
    std::vector<ZTRef<ZTResolutionDescription>> m_resolutions;
    std::vector<ZTRef<ZTFrameRateDescription>> m_frameRates;
    int m_width;
    int m_height;
    int m_sampleAspectRatioNum;
    int m_sampleAspectRatioDen;
    int m_frameRateIndex;
    int m_resolutionIndex;
};
