#pragma once

#include "ZTObject.h"

#include <cstdint>

struct AVFrame;

// One decoded bitmap subtitle: an RGBA picture whose time stamp is the moment
// it is shown, and the moment it disappears (FFmpeg's no-time value when the
// stream did not say), both in the subtitle stream's time base.
class ZTSubtitleFrame : public ZTObject {
public:
    // Takes ownership of picture.
    explicit ZTSubtitleFrame(AVFrame *picture);
    ~ZTSubtitleFrame() override;

    AVFrame *picture() const { return m_picture; }
    int64_t startTime() const;
    int64_t endTime() const { return m_endTime; }
    void setEndTime(int64_t endTime) { m_endTime = endTime; }

private:
    ZTSubtitleFrame(const ZTSubtitleFrame &) = delete;
    ZTSubtitleFrame &operator=(const ZTSubtitleFrame &) = delete;

    AVFrame *m_picture;
    int64_t m_endTime;
};
