#include "VPCommandLine.h"

#include <QFileInfo>

QString VPCommandLine::fileArgument(int argc, char **argv)
{
    if (argc != 2 || !argv || !argv[1] || !argv[1][0])
        return QString();
    // Stored in the playlist and the recent files, the name must still find
    // the file when the program is started from another folder.
    return QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
}
