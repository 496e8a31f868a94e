#pragma once

class ZTVideoFrame;

// The picture a video output shows, as the GUI thread hands it to drawing:
// the frame (one reference held) and the texture geometry it needs. The
// geometry change flag tells the drawing side to resize its textures.
class ZTVideoPicture {
public:
    ZTVideoPicture();
    ~ZTVideoPicture();

    // Takes over the reference on frame and releases the previous one; null
    // clears the picture. A picture that is not planar 4:2:0 with top-down
    // rows is shown through a converted copy; one that cannot be converted
    // clears the picture.
    void take(const ZTVideoFrame *frame);

    // Borrowed; null when nothing is shown.
    ZTVideoFrame *frame() const { return m_frame; }
    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }
    int displayWidth() const { return m_displayWidth; }
    int pictureHeight() const { return m_pictureHeight; }
    bool geometryChanged() const { return m_geometryChanged; }
    void clearGeometryChanged() { m_geometryChanged = false; }

private:
    ZTVideoPicture(const ZTVideoPicture &) = delete;
    ZTVideoPicture &operator=(const ZTVideoPicture &) = delete;

    void noteGeometry();

    ZTVideoFrame *m_frame;
    int m_frameWidth;
    int m_frameHeight;
    int m_displayWidth;
    int m_pictureHeight;
    bool m_geometryChanged;
};
