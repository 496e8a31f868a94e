/*
 * Picks the preset catalogue file by checking the working directory, then the executable's folder,
 * then the installed data folder; load passes that path to ZTFormatDescriptionMgr.
 */
#include "VPFormatCatalogue.h"

#include "ZTFormatDescriptionMgr.h"

#include <QFileInfo>

QString VPFormatCatalogue::path(const QString &executableFolder)
{
    const QString local = QString::fromLatin1(fileName());
    if (QFileInfo(local).isFile())
        return local;
    QString folder = executableFolder;
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    // An installed program keeps its data apart from its executables.
    const QString installed = folder + QStringLiteral("../share/tavrel-video-player/") + local;
    if (!QFileInfo(folder + local).isFile() && QFileInfo(installed).isFile())
        return QFileInfo(installed).absoluteFilePath();
    // When no candidate exists, the executable-folder path is returned anyway.
    return folder + local;
}

ZTFormatDescriptionMgr *VPFormatCatalogue::load(const QString &executableFolder)
{
    return ZTFormatDescriptionMgr::loadFromFile(path(executableFolder).toUtf8().constData());
}
