/*
 * Holds the latest frame the player hands over, with its stored size, shown size and orientation.
 * take adopts the frame's reference, drops frames without a usable size and advances the serial on
 * every call. noteGeometry then raises the geometry flag only when something about the shape
 * differs from the last recorded picture; the flag stays raised until the drawing side clears it.
 */
#include "ZTVideoPicture.h"

#include "ZTVideoDescription.h"
#include "ZTVideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <limits>
#include <utility>

ZTVideoPicture::ZTVideoPicture()
    : m_serial(0), m_frameWidth(0), m_frameHeight(0), m_displayWidth(0), m_displayHeight(0), m_geometryChanged(false)
{
}

ZTVideoPicture::~ZTVideoPicture() = default;

ZTVideoPicture::Size ZTVideoPicture::displaySizeOf(const ZTVideoFrame *frame)
{
    const AVFrame *picture = frame ? frame->avFrame() : nullptr;
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return {0, 0};
    const int64_t display = frame->videoDescription()->displayWidth();
    // Uses the description's display width when it is positive and fits an int, otherwise the
    // stored width; the height is always the stored one. Example: a 1440x1080 picture with display
    // width 1920 gives 1920x1080, and 1080x1920 once rotated by 90 or 270.
    Size size{display > 0 && display <= std::numeric_limits<int>::max() ? static_cast<int>(display) : picture->width,
              picture->height};
    if (frame->orientation().rotation() % 180 != 0)
        std::swap(size.width, size.height);
    return size;
}

void ZTVideoPicture::take(const ZTVideoFrame *frame)
{
    // The reference travels with the const pointer of the player's signal.
    m_frame = ZTRef<ZTVideoFrame>::adopt(const_cast<ZTVideoFrame *>(frame));
    const AVFrame *picture = m_frame ? m_frame->avFrame() : nullptr;
    // A frame without an AVFrame or with a non-positive size is released and held as no picture.
    if (m_frame && (!picture || picture->width <= 0 || picture->height <= 0))
        m_frame.reset();
    // Advanced even for a null or dropped frame, so the drawing side also sees a clear as a new
    // picture.
    ++m_serial;
    if (m_frame)
        noteGeometry();
}

void ZTVideoPicture::noteGeometry()
{
    const AVFrame *picture = m_frame->avFrame();
    const Size shown = displaySizeOf(m_frame.get());
    const ZTDisplayOrientation orientation = m_frame->orientation();
    // When nothing changed the flag is left as it was, not cleared, so an unread change survives
    // later identical pictures.
    if (picture->width == m_frameWidth && picture->height == m_frameHeight && shown.width == m_displayWidth
        && shown.height == m_displayHeight && orientation == m_orientation)
        return;
    m_frameWidth = picture->width;
    m_frameHeight = picture->height;
    m_displayWidth = shown.width;
    m_displayHeight = shown.height;
    m_orientation = orientation;
    m_geometryChanged = true;
}
