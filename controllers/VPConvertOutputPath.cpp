/*
 * Turns a user's save name into a single file name, then into a path in a folder that does not yet
 * name an existing file or link.
 */
#include "VPConvertOutputPath.h"

#include <QFileInfo>

namespace {
bool isTaken(const QString &path)
{
    // A dangling link is taken too: writing through it would create its
    // target somewhere else.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString cleaned(const QString &name)
{
    // Keeps only the last path component, with either slash as separator, and drops NUL
    // characters; "C:\clips\trip.mp4" gives "trip.mp4". A blank name, "." or ".." gives empty.
    QString base = name;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
    base.remove(QChar(0));
    if (base.trimmed().isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    return base;
}
}

QString VPConvertOutputPath::baseName(const QString &name, const QString &fallback)
{
    const QString base = cleaned(name);
    if (!base.isEmpty())
        return base;
    const QString other = cleaned(fallback);
    return other.isEmpty() ? QStringLiteral("converted") : other;
}

QString VPConvertOutputPath::freePath(const QString &folder, const QString &base, const QString &extension)
{
    const QString stem = folder + QLatin1Char('/') + base;
    const QString suffix = QLatin1Char('.') + extension;
    QString path = stem + suffix;
    // If "out/clip.mp4" and "out/clip (1).mp4" are taken, the loop returns "out/clip (2).mp4".
    for (int n = 1; isTaken(path); ++n)
        path = stem + QStringLiteral(" (%1)").arg(n) + suffix;
    return path;
}
