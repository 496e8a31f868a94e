/*
 * Renders a video frame to a QImage through ZTVideoFrameToolQT and writes it to a UTF-8 path,
 * returning 0 or 1.
 */
#include "ZTSnapshotWriter.h"

#include "ZTRef.h"
#include "ZTVideoFrame.h"
#include "ZTVideoFrameToolQT.h"

#include <QImage>
#include <QString>

int ZTSnapshotWriter::save(ZTVideoFrame *copy, const char *utf8Path)
{
    // Adopting takes over the caller's reference, so copy is released on every return.
    const auto picture = ZTRef<ZTVideoFrame>::adopt(copy);
    QImage image;
    {
        ZTVideoFrameToolQT tool;
        image = tool.toImage(picture.get());
    }
    const bool written = !image.isNull() && utf8Path && image.save(QString::fromUtf8(utf8Path));
    return written ? 0 : 1;
}
