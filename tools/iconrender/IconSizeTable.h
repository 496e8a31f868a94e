#pragma once

// The icon table (ui/icon-src/sizes.txt): one icon per line,
//   NAME WIDTH HEIGHT BACKGROUND
// where WIDTH x HEIGHT is the size the UI shows the icon at (its 1x size)
// and BACKGROUND ("dark" or "light") is what the icon is drawn on, so that
// checks can tell an icon that would vanish against it. Blank lines and
// lines starting with '#' are ignored. Header-only so that the render tool
// and the tests read the table the same way.

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

struct IconSpec {
    QString name;
    QSize size;
    bool darkBackground = true;
};

inline bool readIconSizeTable(const QString &path, QList<IconSpec> *icons, QString *error)
{
    icons->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    static const QRegularExpression entry(
        QStringLiteral("^([A-Za-z0-9_]+)\\s+([1-9][0-9]{0,3})\\s+([1-9][0-9]{0,3})\\s+(dark|light)$"));
    QStringList seen;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch()) {
            *error = QStringLiteral("%1:%2: expected NAME WIDTH HEIGHT dark|light, got \"%3\"")
                         .arg(path)
                         .arg(lineNumber)
                         .arg(line);
            return false;
        }
        IconSpec icon;
        icon.name = match.captured(1);
        icon.size = QSize(match.captured(2).toInt(), match.captured(3).toInt());
        icon.darkBackground = match.captured(4) == QLatin1String("dark");
        if (seen.contains(icon.name)) {
            *error = QStringLiteral("%1:%2: %3 is listed twice").arg(path).arg(lineNumber).arg(icon.name);
            return false;
        }
        seen.append(icon.name);
        icons->append(icon);
    }
    if (icons->isEmpty()) {
        *error = QStringLiteral("%1 lists no icon").arg(path);
        return false;
    }
    return true;
}
