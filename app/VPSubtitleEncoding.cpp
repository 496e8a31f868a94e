/*
 * Converts a subtitle text to UTF-8 into a "utf-8" folder beside the original, and keeps in a file
 * beside the result the encoding the user chose and the one the converter used. convertedPath and
 * originalPath map between the two places; chosenEncoding and usedEncoding read that file back.
 * The table pairs each encoding name with the text shown for it.
 */
#include "VPSubtitleEncoding.h"

#include "ZTSubtitleTextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Converted texts live in this folder under the cache folder.
const QString ConvertedFolder = QStringLiteral("utf-8");
// Beside a converted text: "chosen-encoding\nused-encoding\n".
const QString ChoiceSuffix = QStringLiteral(".encoding");

// An encoding name as the converter takes it, and the words shown for it.
struct Choice {
    const char *encoding;
    const char *text;
};
// choices() lists the names in this order, Auto-detect first.
const Choice Choices[] = {{"", "Auto-detect"},
                          {"UTF-8", "Unicode (UTF-8)"},
                          {"GB18030", "Chinese Simplified (GB18030)"},
                          {"BIG5", "Chinese Traditional (Big5)"},
                          {"SHIFT_JIS", "Japanese (Shift-JIS)"},
                          {"EUC-KR", "Korean (EUC-KR)"},
                          {"WINDOWS-1252", "Western (Windows-1252)"},
                          {"WINDOWS-1251", "Cyrillic (Windows-1251)"},
                          {"WINDOWS-1250", "Central European (Windows-1250)"}};

// A whole choice file "A\nB\n" splits into three entries, the last empty; a file that cannot be
// opened gives none.
QStringList choiceLines(const QString &converted)
{
    QFile file(converted + ChoiceSuffix);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}
}

QStringList VPSubtitleEncoding::choices()
{
    QStringList names;
    for (const Choice &choice : Choices)
        names.append(QString::fromLatin1(choice.encoding));
    return names;
}

// Matches case-insensitively, so "utf-8" finds "Unicode (UTF-8)"; a name not in the table comes
// back unchanged.
QString VPSubtitleEncoding::choiceText(const QString &encoding)
{
    for (const Choice &choice : Choices)
        if (encoding.compare(QLatin1String(choice.encoding), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(choice.text);
    return encoding;
}

QString VPSubtitleEncoding::convertedPath(const QString &original)
{
    const QFileInfo info(original);
    // For "/cache/ab/film.srt" this gives "/cache/ab/utf-8/film.srt".
    return info.path() + QLatin1Char('/') + ConvertedFolder + QLatin1Char('/') + info.fileName();
}

QString VPSubtitleEncoding::originalPath(const QString &converted)
{
    const QFileInfo info(converted);
    // Only a file in a folder named "utf-8" counts as converted; its original is the same name one
    // folder up, "/c/utf-8/a.srt" to "/c/a.srt", and only when that file exists.
    if (info.dir().dirName() != ConvertedFolder)
        return QString();
    const QString original = QFileInfo(info.path()).path() + QLatin1Char('/') + info.fileName();
    return QFileInfo(original).isFile() ? original : QString();
}

QString VPSubtitleEncoding::choiceFile(const QString &converted)
{
    return converted + ChoiceSuffix;
}

QString VPSubtitleEncoding::convert(const QString &original, const QString &encoding)
{
    QFile source(original);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = source.readAll();
    std::string text;
    std::string used;
    // used receives the encoding the converter reports having applied; it becomes the second line
    // of the choice file.
    if (!ZTSubtitleTextEncoding::toUtf8(bytes.toStdString(), encoding.toStdString(), &text, &used))
        return QString();
    const QString target = convertedPath(original);
    if (!QDir().mkpath(QFileInfo(target).path()))
        return QString();
    // Written whole or not at all: the player may be reading the old text.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) < 0
        || !out.commit())
        return QString();
    // Best effort: if the choice file cannot be written, the converted text is still returned and
    // the earlier choice file, if any, stays.
    QSaveFile choice(choiceFile(target));
    // The choice is stored upper-cased, so "utf-8" is kept as "UTF-8".
    const QByteArray lines = encoding.toUpper().toUtf8() + '\n' + QByteArray::fromStdString(used) + '\n';
    if (choice.open(QIODevice::WriteOnly) && choice.write(lines) == lines.size())
        choice.commit();
    return target;
}

QString VPSubtitleEncoding::chosenEncoding(const QString &converted)
{
    const QStringList lines = choiceLines(converted);
    return lines.isEmpty() ? QString() : lines.first();
}

QString VPSubtitleEncoding::usedEncoding(const QString &converted)
{
    const QStringList lines = choiceLines(converted);
    // A file with a single line gives an empty string here.
    return lines.size() > 1 ? lines.at(1) : QString();
}
