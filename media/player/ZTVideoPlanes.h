#pragma once

#include <QByteArray>

class ZTVideoFrame;

// The three planes of a planar 4:2:0 picture on their way from the GUI
// thread's frame to the textures: one copy per plane, rows kept at the
// source's line size so the upload needs no repacking.
class ZTVideoPlanes {
public:
    // Room for a 1024x768 picture's luma without growing.
    static constexpr int ReservedBytes = 0xC0000;

    ZTVideoPlanes();

    // Copies the planes of a planar 4:2:0 picture; empty for null.
    static ZTVideoPlanes copyOf(const ZTVideoFrame *frame);
    // Chroma samples across lumaSize luma samples: an odd size ends with a
    // chroma sample of its own.
    static int chromaSize(int lumaSize) { return (lumaSize + 1) / 2; }

    QByteArray plane[3];
    int lineSize[3];
    int height;
};
