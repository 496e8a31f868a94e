#include "ZTSnapshotWriter.h"

#include "ZTVideoFrame.h"
#include "ZTVideoFrameToolQT.h"

#include <QImage>
#include <QString>

int ZTSnapshotWriter::save(ZTVideoFrame *copy, const char *utf8Path)
{
    QImage image;
    {
        ZTVideoFrameToolQT tool;
        image = tool.toImage(copy);
    }
    const bool written = !image.isNull() && utf8Path && image.save(QString::fromUtf8(utf8Path));
    if (copy)
        copy->release();
    return written ? 0 : 1;
}
