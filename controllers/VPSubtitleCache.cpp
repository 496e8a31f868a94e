#include "VPSubtitleCache.h"

#include "VPSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

// Enough of a SHA-256 to tell files apart, short enough for a folder name.
const int HashFolderLength = 32;

QString contentFolderName(const QByteArray &bytes, const QString &name)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(bytes);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(name.toUtf8());
    return QString::fromLatin1(hash.result().toHex().left(HashFolderLength));
}

QString withoutSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder.left(folder.size() - 1) : folder;
}

} // namespace

VPSubtitleCache::VPSubtitleCache(const QString &folder)
    : m_folder(withoutSeparator(folder.isEmpty() ? VPSettings::subtitlePath() : folder))
{
}

QString VPSubtitleCache::store(const QString &source) const
{
    const QString name = QFileInfo(source).fileName();
    if (name.isEmpty())
        return QString();
    QFile input(source);
    // Subtitle files are small; one that is not cannot be a subtitle the
    // filter reads in one go anyway.
    if (!input.open(QIODevice::ReadOnly) || input.size() > 64 * 1024 * 1024)
        return QString();
    const QByteArray bytes = input.readAll();
    const QString folder = m_folder + QLatin1Char('/') + contentFolderName(bytes, name);
    const QString target = folder + QLatin1Char('/') + name;
    if (QFileInfo(target).isFile())
        return target;
    if (!QDir().mkpath(folder))
        return QString();
    // Whole or not at all: a half-written copy would be taken for the file.
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.commit())
        return QString();
    return target;
}

int VPSubtitleCache::clean(const QStringList &inUse) const
{
    QSet<QString> kept;
    const QDir programFolder(VPSettings::exePath());
    for (const QString &path : inUse) {
        if (path.isEmpty())
            continue;
        for (const QString &absolute : {QFileInfo(path).absoluteFilePath(), programFolder.absoluteFilePath(path)})
            kept.insert(QDir::cleanPath(absolute));
    }
    int removed = 0;
    QDirIterator files(m_folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = QDir::cleanPath(files.next());
        if (!kept.contains(file) && QFile::remove(file))
            ++removed;
    }
    // Deepest first, so that a parent is empty by the time it is reached.
    QStringList folders;
    QDirIterator subfolders(m_folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (subfolders.hasNext())
        folders.prepend(subfolders.next());
    for (const QString &folder : folders)
        QDir().rmdir(folder);
    return removed;
}
