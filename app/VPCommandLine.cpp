#include "VPCommandLine.h"

#include <QUrl>

QString VPCommandLine::fileArgument(int argc, char **argv)
{
    if (argc != 2 || !argv || !argv[1])
        return QString();
    const QString argument = QString::fromLocal8Bit(argv[1]);
    return QUrl::fromLocalFile(argument).toLocalFile();
}
