#pragma once

#include "ZTRef.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class ZTAudioDescription;
class ZTFormatDecriptionCategory;
class ZTFormatDescription;
class ZTFormatDescriptionMgr;
class ZTVideoDescription;

// Turns the readable preset source (media/convert/presets/format.json, whose
// schema its "_comment" explains) into a catalogue tree. Everything is checked
// before a tree is handed out, so a fault in the source never reaches a
// built catalogue; the first fault is reported with its place in the source,
// e.g. "categories[1].formats[4].resolutions[2]".
class PresetSourceReader {
public:
    PresetSourceReader();
    ~PresetSourceReader();

    // A new catalogue (the caller releases it), or null with error() set.
    ZTFormatDescriptionMgr *read(const QJsonObject &source);
    // "PLACE: MESSAGE" of the first fault.
    const QString &error() const { return m_error; }

private:
    using AppendNumbers = std::function<void(const QList<qint64> &numbers, const QByteArray &text)>;
    struct OptionList {
        const char *key;
        int numberCount;
        AppendNumbers append;
    };

    bool fail(const QString &place, const QString &message);
    bool checkKeys(const QJsonObject &object, const QString &place, const QStringList &required,
                   const QStringList &optional);
    bool readObject(const QJsonValue &value, const QString &place, QJsonObject *object);
    bool readNonEmptyArray(const QJsonValue &value, const QString &place, QJsonArray *array);
    bool readInteger(const QJsonValue &value, const QString &place, qint64 *number);
    bool readText(const QJsonValue &value, const QString &place, int capacity, QByteArray *text);
    // Rows [number, ..., "text"] with numberCount numbers each.
    bool readOptionRows(const QJsonValue &value, const QString &place, int numberCount, const AppendNumbers &append);
    bool readCodec(const QJsonValue &value, const QString &place, int first, int last, int *codec);
    // The encoding that a preset names in "video" or "audio".
    template <typename Description>
    bool findEncoding(const std::map<QString, ZTRef<Description>> &encodings, const QJsonValue &value,
                      const QString &place, Description **encoding);

    static std::vector<OptionList> optionListsOf(ZTVideoDescription *video);
    static std::vector<OptionList> optionListsOf(ZTAudioDescription *audio);
    template <typename Description>
    bool readEncodings(const QJsonValue &value, const QString &kind, int firstCodec, int lastCodec,
                       std::map<QString, ZTRef<Description>> *encodings);
    bool readCategory(const QJsonValue &value, const QString &place, ZTFormatDecriptionCategory *root);
    bool readFormat(const QJsonValue &value, const QString &place, ZTFormatDecriptionCategory *category);
    bool readResolutions(const QJsonValue &value, const QString &place, ZTVideoDescription *video);
    bool readResolution(const QJsonValue &value, const QString &place, ZTVideoDescription *video);

    // Used on one thread at a time: the caller's.
    std::map<QString, ZTRef<ZTVideoDescription>> m_videoEncodings;
    std::map<QString, ZTRef<ZTAudioDescription>> m_audioEncodings;
    QString m_error;
};
