#pragma once

#include "ZTAVPointers.h"
#include "ZTObject.h"

#include <cstdint>

// One decoded bitmap subtitle: an RGBA picture whose time stamp is the moment
// it is shown, and the moment it disappears (FFmpeg's no-time value when the
// stream did not say), both in the subtitle stream's time base, and where its
// top left corner lies on the subtitle's canvas (the frame the subtitles
// were made for).
class ZTSubtitleFrame : public ZTObject {
public:
    // Takes ownership of picture.
    explicit ZTSubtitleFrame(AVFrame *picture);
    ~ZTSubtitleFrame() override;

    AVFrame *picture() const { return m_picture.get(); }
    int64_t startTime() const;
    int64_t endTime() const { return m_endTime; }
    void setEndTime(int64_t endTime) { m_endTime = endTime; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    void setPosition(int x, int y)
    {
        m_x = x;
        m_y = y;
    }

private:
    ZTSubtitleFrame(const ZTSubtitleFrame &) = delete;
    ZTSubtitleFrame &operator=(const ZTSubtitleFrame &) = delete;

    // Written only by the decoder that builds the frame, before it is handed
    // out; then shared between threads by reference and only read.
    ZTAVFramePtr m_picture;
    int64_t m_endTime;
    int m_x = 0;
    int m_y = 0;
};
