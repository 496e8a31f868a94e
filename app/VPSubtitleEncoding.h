#pragma once

#include <QString>
#include <QStringList>

// The subtitle cache's conversion step: a subtitle file is kept as it came
// and, beside it, as the UTF-8 text the renderer reads, decoded from the
// encoding found by detection or chosen by the user ("Encoding ▸").
class VPSubtitleEncoding {
public:
    // What the Encoding menu offers, as iconv names; the empty name stands
    // for detection.
    static QStringList choices();
    // The menu text of a choice ("Chinese Simplified (GB18030)").
    static QString choiceText(const QString &encoding);

    // Where the UTF-8 text of a cached original is kept.
    static QString convertedPath(const QString &original);
    // The cached original of a converted file; empty when path is no
    // converted file of the cache.
    static QString originalPath(const QString &converted);
    // Writes the text of original as UTF-8 to convertedPath(original),
    // decoded from encoding (empty: detected), and remembers the choice.
    // The converted path, or empty when the file cannot be read or written
    // or the encoding is unknown.
    static QString convert(const QString &original, const QString &encoding = QString());
    // The encoding the user chose for a converted file; empty when the
    // detected one is used (or for any other file).
    static QString chosenEncoding(const QString &converted);
    // The encoding the converted file was decoded from.
    static QString usedEncoding(const QString &converted);

private:
    static QString choiceFile(const QString &converted);
};
