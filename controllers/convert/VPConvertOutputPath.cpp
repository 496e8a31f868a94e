/*
 * Turns a requested output name into a bare base name and builds a path for it that no file has
 * yet. baseName cleans the name, else the fallback, else uses "converted"; freePath joins folder,
 * base and extension and leaves the choice of the free variant to ZTOutputFile.
 */
#include "VPConvertOutputPath.h"

#include "ZTOutputFile.h"

namespace {
QString cleaned(const QString &name)
{
    QString base = name;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes count as separators too, so "a\b/c" keeps only "c".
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
    const QString wanted = folder + QLatin1Char('/') + base + QLatin1Char('.') + extension;
    return QString::fromStdString(ZTOutputFile::freePath(wanted.toStdString()));
}
