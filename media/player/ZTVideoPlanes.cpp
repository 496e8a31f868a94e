/*
 * Copies a picture's three planes into byte arrays, each sized as line size times rows, with rows
 * left unrepacked.
 */
#include "ZTVideoPlanes.h"

#include "ZTVideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
}

ZTVideoPlanes::ZTVideoPlanes() : lineSize{0, 0, 0}, height(0)
{
    for (QByteArray &bytes : plane)
        bytes.reserve(ReservedBytes);
}

ZTVideoPlanes ZTVideoPlanes::copyOf(const ZTVideoFrame *frame)
{
    ZTVideoPlanes planes;
    const AVFrame *picture = frame ? frame->avFrame() : nullptr;
    if (!picture)
        return planes;
    planes.height = picture->height;
    for (int i = 0; i < 3; ++i) {
        // Chroma rows round up: a height of 481 gives 241.
        const int rows = i == 0 ? picture->height : chromaSize(picture->height);
        planes.lineSize[i] = picture->linesize[i];
        // A plane with no data or a nonpositive line size stays empty but still records its line
        // size.
        if (picture->data[i] && picture->linesize[i] > 0 && rows > 0)
            planes.plane[i].append(reinterpret_cast<const char *>(picture->data[i]), static_cast<qsizetype>(picture->linesize[i]) * rows);
    }
    return planes;
}
