#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

// Names of the files in folder, hidden ones too, sorted: an unfinished
// output hides behind a leading dot.
inline QStringList folderFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
