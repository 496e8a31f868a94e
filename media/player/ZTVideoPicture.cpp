#include "ZTVideoPicture.h"

#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <limits>

namespace {

bool drawableAsIs(const AVFrame *picture)
{
    if (picture->format != AV_PIX_FMT_YUV420P)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!picture->data[i] || picture->linesize[i] <= 0)
            return false;
    }
    return true;
}

// The frame to hold for drawing, owning one reference, or null. A converted
// copy replaces the received frame rather than converting it in place: the
// player still reads the received frame's time after handing it out.
ZTVideoFrame *drawableFrame(ZTVideoFrame *frame)
{
    const AVFrame *picture = frame->avFrame();
    if (!picture || picture->width <= 0 || picture->height <= 0) {
        frame->release();
        return nullptr;
    }
    if (drawableAsIs(picture))
        return frame;
    AVFrame *converted = ZTVideoFrame::convertedCopy(picture, AV_PIX_FMT_YUV420P);
    ZTVideoFrame *copy = converted ? new ZTVideoFrame(converted, frame->streamTimeBase()) : nullptr;
    frame->release();
    return copy;
}

} // namespace

ZTVideoPicture::ZTVideoPicture()
    : m_frame(nullptr), m_frameWidth(0), m_frameHeight(0), m_displayWidth(0), m_pictureHeight(0),
      m_geometryChanged(false)
{
}

ZTVideoPicture::~ZTVideoPicture()
{
    if (m_frame)
        m_frame->release();
}

void ZTVideoPicture::take(const ZTVideoFrame *frame)
{
    if (m_frame)
        m_frame->release();
    // The reference travels with the const pointer of the player's signal.
    m_frame = frame ? drawableFrame(const_cast<ZTVideoFrame *>(frame)) : nullptr;
    if (m_frame)
        noteGeometry();
}

void ZTVideoPicture::noteGeometry()
{
    const ZTVideoDescription *description = m_frame->videoDescription();
    const int64_t display = description->displayWidth();
    const int width = description->width();
    const int height = description->height();
    const int displayWidth = display > 0 && display <= std::numeric_limits<int>::max() ? static_cast<int>(display) : width;
    if (width == m_frameWidth && height == m_frameHeight && displayWidth == m_displayWidth &&
        height == m_pictureHeight)
        return;
    m_frameWidth = width;
    m_frameHeight = height;
    m_displayWidth = displayWidth;
    m_pictureHeight = height;
    m_geometryChanged = true;
}
