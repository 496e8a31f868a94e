#include "VPSubtitleCache.h"

#include "VPSettings.h"
#include "VPSubtitleEncoding.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

bool isContentFolderName(const QString &name)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{%1}$").arg(HashFolderLength));
    return hex.match(name).hasMatch();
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
    // What a listed file uses: the file named, what goes with it (the
    // encoding choice kept beside a converted text, the original it was
    // converted from) and, for a copy kept by content, its whole folder.
    QSet<QString> keptFiles;
    QSet<QString> keptFolders;
    QStringList keptPrefixes;
    const QDir programFolder(VPSettings::exePath());
    const QDir cache(m_folder);
    for (const QString &path : inUse) {
        if (path.isEmpty())
            continue;
        for (const QString &absolute : {QFileInfo(path).absoluteFilePath(), programFolder.absoluteFilePath(path)}) {
            const QString used = QDir::cleanPath(absolute);
            keptFiles.insert(used);
            keptPrefixes.append(used);
            const QString original = VPSubtitleEncoding::originalPath(used);
            if (!original.isEmpty())
                keptFiles.insert(QDir::cleanPath(original));
            const QString relative = cache.relativeFilePath(used);
            const QString first = relative.section(QLatin1Char('/'), 0, 0);
            if (!relative.startsWith(QLatin1String("..")) && relative.contains(QLatin1Char('/'))
                && isContentFolderName(first))
                keptFolders.insert(first);
        }
    }
    const auto kept = [&](const QString &file) {
        if (keptFiles.contains(file)
            || keptFolders.contains(cache.relativeFilePath(file).section(QLatin1Char('/'), 0, 0)))
            return true;
        for (const QString &prefix : keptPrefixes) {
            if (file.startsWith(prefix) && !file.mid(prefix.size()).contains(QLatin1Char('/')))
                return true;
        }
        return false;
    };
    int removed = 0;
    QDirIterator files(m_folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = QDir::cleanPath(files.next());
        if (!kept(file) && QFile::remove(file))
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
