#pragma once

#include "ZTDisplayOrientation.h"
#include "ZTRef.h"

#include <cstdint>

class ZTVideoFrame;

// The picture a video output shows, as the GUI thread hands it to drawing:
// the frame (one reference held), its stored size and the size it is shown
// at. Every new picture gets a new serial number, so the drawing side
// uploads each picture once; the geometry change flag tells it the shown
// size changed.
class ZTVideoPicture {
public:
    ZTVideoPicture();
    ~ZTVideoPicture();

    // Takes over the reference on frame and releases the previous one; null
    // clears the picture. Pictures are held as they come: the drawing side
    // reads any layout, off the GUI thread.
    void take(const ZTVideoFrame *frame);

    // Borrowed; null when nothing is shown.
    ZTVideoFrame *frame() const { return m_frame.get(); }
    uint64_t serial() const { return m_serial; }
    // The decoded picture's size.
    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }
    // The size it is shown at: pixels stretched by their aspect ratio, then
    // turned upright.
    int displayWidth() const { return m_displayWidth; }
    int displayHeight() const { return m_displayHeight; }
    const ZTDisplayOrientation &orientation() const { return m_orientation; }
    bool geometryChanged() const { return m_geometryChanged; }
    void clearGeometryChanged() { m_geometryChanged = false; }

    struct Size {
        int width;
        int height;
    };
    // The shown size of a picture (0 x 0 for null).
    static Size displaySizeOf(const ZTVideoFrame *frame);

private:
    ZTVideoPicture(const ZTVideoPicture &) = delete;
    ZTVideoPicture &operator=(const ZTVideoPicture &) = delete;

    void noteGeometry();

    // Used on one thread at a time: the GUI thread, or the drawing side
    // while the GUI thread waits for it. One reference to the latest
    // picture, or null.
    ZTRef<ZTVideoFrame> m_frame;
    uint64_t m_serial;
    int m_frameWidth;
    int m_frameHeight;
    int m_displayWidth;
    int m_displayHeight;
    ZTDisplayOrientation m_orientation;
    bool m_geometryChanged;
};
