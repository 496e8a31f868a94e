/*
 * Turns a JSON preset source into a ZTFormatDescriptionMgr catalogue, checking every value and
 * naming where the first problem lies, as in "categories[0].formats[2].name". read first builds
 * named video and audio encodings from the top-level "video" and "audio" objects, then walks the
 * categories. Each category holds formats that refer to those encodings by name, and each format
 * gets its own copy of the encoding it names, plus its resolution options. Every reader reports
 * failure through fail, which keeps only the first message. Objects stay in a ZTRef until they are
 * complete and are then handed to their owner with take(); on any failure read returns null.
 */
#include "PresetSourceReader.h"

#include "ZTAudioDescription.h"
#include "ZTBitRateDescription.h"
#include "ZTChannelDescription.h"
#include "ZTCodecCatalog.h"
#include "ZTCodecMeta.h"
#include "ZTFormatDecriptionCategory.h"
#include "ZTFormatDescription.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTFrameRateDescription.h"
#include "ZTNumberList.h"
#include "ZTResolutionDescription.h"
#include "ZTSampleRateDescription.h"
#include "ZTVideoDescription.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {
// These are the inclusive ranges readCodec accepts: the audio bounds are passed for the "audio"
// encodings and the video bounds for the "video" ones.
const int AudioCodecFirst = 1;
const int AudioCodecLast = 20;
const int VideoCodecFirst = 101;
const int VideoCodecLast = 117;
// Stored values are read back as 32-bit numbers and used as ints.
const qint64 LargestNumber = std::numeric_limits<int>::max();
// The text fields hold a terminating NUL.
const int NameCapacity = ZTFormatDescription::NameSize - 1;
// This is the byte limit for option row texts and for resolution texts alike.
const int OptionTextCapacity = ZTNumberList::DescriptionSize - 1;
// "Auto" is both the only spelling accepted in a resolution list and the description stored for
// its 0x0 size.
const char AutoResolution[] = "Auto";
const char CodecResolutions[] = "codec";

// For example, indexed("categories", 2) gives "categories[2]".
QString indexed(const QString &place, int index)
{
    return QStringLiteral("%1[%2]").arg(place).arg(index);
}

// At the top level the key stands alone: member(QString(), "categories") gives "categories", while
// member("categories[0]", "name") gives "categories[0].name".
QString member(const QString &place, const QString &key)
{
    return place.isEmpty() ? key : place + '.' + key;
}

// Appends each row read to a description's list as an option of that class.
template <typename Option, typename Owner, typename Target>
std::function<void(const QList<qint64> &, const QByteArray &)> appendingTo(Target *target,
                                                                           void (Owner::*append)(Option *))
{
    // The lambda keeps target and the member pointer by value, so target must still exist whenever
    // a row is appended. Numbers are added in the row's order, so a pair keeps its order.
    return [target, append](const QList<qint64> &numbers, const QByteArray &text) {
        auto *option = new Option;
        option->setDescription(text.constData());
        for (const qint64 number : numbers)
            option->appendValue(number);
        (target->*append)(option);
    };
}
}

PresetSourceReader::PresetSourceReader() = default;
PresetSourceReader::~PresetSourceReader() = default;

bool PresetSourceReader::fail(const QString &place, const QString &message)
{
    // Only the first message is kept, so the failures reported while the readers unwind do not
    // overwrite the precise one. Returning false lets callers write return fail(...).
    if (m_error.isEmpty())
        m_error = (place.isEmpty() ? QStringLiteral("top level") : place) + QStringLiteral(": ") + message;
    return false;
}

// Keys starting with "_" are comments and allowed everywhere; any other
// unknown key is a misspelling that would otherwise be ignored silently.
bool PresetSourceReader::checkKeys(const QJsonObject &object, const QString &place, const QStringList &required,
                                   const QStringList &optional)
{
    // Required keys are checked before unknown ones, so a missing key is reported even when the
    // object also holds a misspelled one.
    for (const QString &key : required) {
        if (!object.contains(key))
            return fail(place, QStringLiteral("missing key \"%1\"").arg(key));
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A key such as "_note" is skipped at any level.
        if (!it.key().startsWith('_') && !required.contains(it.key()) && !optional.contains(it.key()))
            return fail(member(place, it.key()), QStringLiteral("unknown key"));
    }
    return true;
}

bool PresetSourceReader::readObject(const QJsonValue &value, const QString &place, QJsonObject *object)
{
    if (!value.isObject())
        return fail(place, QStringLiteral("expected an object"));
    *object = value.toObject();
    return true;
}

bool PresetSourceReader::readNonEmptyArray(const QJsonValue &value, const QString &place, QJsonArray *array)
{
    if (!value.isArray() || value.toArray().isEmpty())
        return fail(place, QStringLiteral("expected a non-empty array"));
    *array = value.toArray();
    return true;
}

bool PresetSourceReader::readInteger(const QJsonValue &value, const QString &place, qint64 *number)
{
    const double real = value.toDouble(-1);
    if (!value.isDouble() || real != std::floor(real) || real < 0 || real > static_cast<double>(LargestNumber))
        return fail(place, QStringLiteral("expected a whole number from 0 to %1").arg(LargestNumber));
    *number = static_cast<qint64>(real);
    return true;
}

bool PresetSourceReader::readText(const QJsonValue &value, const QString &place, int capacity, QByteArray *text)
{
    // The limit is in UTF-8 bytes, not characters, so "é" counts as 2. A NUL is refused because
    // the text is stored as a C string and would be cut short there.
    if (!value.isString() || value.toString().isEmpty())
        return fail(place, QStringLiteral("expected a non-empty text"));
    *text = value.toString().toUtf8();
    if (text->size() > capacity || text->contains('\0'))
        return fail(place, QStringLiteral("text longer than %1 bytes (or holding a NUL)").arg(capacity));
    return true;
}

bool PresetSourceReader::readOptionRows(const QJsonValue &value, const QString &place, int numberCount,
                                        const AppendNumbers &append)
{
    QJsonArray rows;
    if (!readNonEmptyArray(value, place, &rows))
        return false;
    for (int r = 0; r < rows.size(); ++r) {
        const QString rowPlace = indexed(place, r);
        const QJsonArray row = rows.at(r).toArray();
        // toArray() of a non-array is empty, hence the separate isArray test. A row holds
        // numberCount numbers and then the text; with numberCount 2 the message reads "expected
        // [number, number, "text"]".
        if (!rows.at(r).isArray() || row.size() != numberCount + 1)
            return fail(rowPlace,
                        QStringLiteral("expected [%1\"text\"]").arg(QStringLiteral("number, ").repeated(numberCount)));
        QList<qint64> numbers;
        for (int n = 0; n < numberCount; ++n) {
            qint64 number = 0;
            if (!readInteger(row.at(n), indexed(rowPlace, n), &number))
                return false;
            numbers.append(number);
        }
        // A pair is either "derive it" (both 0) or a real value (both set).
        if (numberCount == 2 && (numbers[0] == 0) != (numbers[1] == 0))
            return fail(rowPlace, QStringLiteral("both numbers must be 0 or neither"));
        QByteArray text;
        if (!readText(row.at(numberCount), indexed(rowPlace, numberCount), OptionTextCapacity, &text))
            return false;
        // The row reaches the description only after all of its values have been checked.
        append(numbers, text);
    }
    return true;
}

bool PresetSourceReader::readCodec(const QJsonValue &value, const QString &place, int first, int last, int *codec)
{
    qint64 number = 0;
    if (!readInteger(value, place, &number))
        return false;
    // For example, 100 given for an audio encoding fails with "unknown codec number 100 (expected
    // 1 to 20)".
    if (number < first || number > last)
        return fail(place,
                    QStringLiteral("unknown codec number %1 (expected %2 to %3)").arg(number).arg(first).arg(last));
    *codec = static_cast<int>(number);
    return true;
}

template <typename Description>
bool PresetSourceReader::findEncoding(const std::map<QString, ZTRef<Description>> &encodings, const QJsonValue &value,
                                      const QString &place, Description **encoding)
{
    if (!value.isString())
        return fail(place, QStringLiteral("expected the name of an encoding"));
    // The lookup is an exact, case-sensitive match on the name used under "video" or "audio".
    const auto found = encodings.find(value.toString());
    if (found == encodings.end())
        return fail(place, QStringLiteral("unknown encoding \"%1\"").arg(value.toString()));
    *encoding = found->second.get();
    return true;
}

// The option lists an encoding of each kind stores, in the source's keys.
std::vector<PresetSourceReader::OptionList> PresetSourceReader::optionListsOf(ZTVideoDescription *video)
{
    // Each entry gives the JSON key, the numbers per row and the appender bound to this
    // description. Frame rate rows carry two numbers and bit rate rows one, and bit rates go
    // through the ZTFrameDescription member.
    return {{"bitRates", 1, appendingTo<ZTBitRateDescription>(video, &ZTFrameDescription::appendBitRateOption)},
            {"frameRates", 2, appendingTo<ZTFrameRateDescription>(video, &ZTVideoDescription::appendFrameRateOption)}};
}

std::vector<PresetSourceReader::OptionList> PresetSourceReader::optionListsOf(ZTAudioDescription *audio)
{
    return {
        {"sampleRates", 1, appendingTo<ZTSampleRateDescription>(audio, &ZTAudioDescription::appendSampleRateOption)},
        {"bitRates", 1, appendingTo<ZTBitRateDescription>(audio, &ZTFrameDescription::appendBitRateOption)},
        {"channels", 1, appendingTo<ZTChannelDescription>(audio, &ZTAudioDescription::appendChannelOption)}};
}

// {"name": {"codec": N, "<list>": [rows], ...}, ...} into named descriptions.
template <typename Description>
bool PresetSourceReader::readEncodings(const QJsonValue &value, const QString &kind, int firstCodec, int lastCodec,
                                       std::map<QString, ZTRef<Description>> *encodings)
{
    QJsonObject sources;
    if (!readObject(value, kind, &sources))
        return false;
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        // Comment keys are also skipped among the encoding names, so they never become encodings.
        if (it.key().startsWith('_'))
            continue;
        const QString place = member(kind, it.key());
        ZTRef<Description> description = ZTRef<Description>::adopt(new Description);
        // The lists are built per description, because each appender is bound to the description
        // just created.
        const std::vector<OptionList> lists = optionListsOf(description.get());
        QStringList keys{"codec"};
        for (const OptionList &list : lists)
            keys << list.key;
        QJsonObject source;
        int codec = 0;
        // An encoding needs "codec" and every list key of its kind and accepts nothing else; for
        // example, an audio encoding without "channels" fails.
        if (!readObject(it.value(), place, &source) || !checkKeys(source, place, keys, {})
            || !readCodec(source.value("codec"), member(place, "codec"), firstCodec, lastCodec, &codec))
            return false;
        description->setCodec(codec);
        for (const OptionList &list : lists) {
            if (!readOptionRows(source.value(list.key), member(place, list.key), list.numberCount, list.append))
                return false;
        }
        // The description moves into the map only once it is complete; an earlier return drops it
        // together with its ZTRef.
        encodings->emplace(it.key(), std::move(description));
    }
    return true;
}

// "Auto" (size derived from the source) or a text that starts with the
// size, such as "1920x1080(FHD)": the numbers are taken from the text so that
// what the option window shows and what is encoded cannot disagree.
bool PresetSourceReader::readResolution(const QJsonValue &value, const QString &place, ZTVideoDescription *video)
{
    // Each side takes 1 to 5 digits without a leading zero, optionally followed by a bracketed
    // label and nothing after it. "1920x1080(FHD)" gives 1920 and 1080, while "01920x1080" and
    // "1920x1080 FHD" are refused.
    static const QRegularExpression sizeText(QStringLiteral("^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})(\\(.*\\))?$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QByteArray text;
    if (!readText(value, place, OptionTextCapacity, &text))
        return false;
    // The comparison is on exact bytes, so "auto" falls through to the size pattern and fails
    // there.
    if (text == AutoResolution) {
        video->appendResolutionOption(new ZTResolutionDescription(0, 0, AutoResolution));
        return true;
    }
    const QRegularExpressionMatch match = sizeText.match(QString::fromUtf8(text));
    if (!match.hasMatch())
        return fail(place, QStringLiteral("expected \"Auto\" or WIDTHxHEIGHT, optionally followed by (label)"));
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    // For example, "1281x720" is refused, while "1280x720" passes.
    if (width % 2 != 0 || height % 2 != 0)
        return fail(place, QStringLiteral("odd size %1x%2 (encoders need even sizes)").arg(width).arg(height));
    // The whole text, label included, becomes the option's description.
    video->appendResolutionOption(new ZTResolutionDescription(width, height, text.constData()));
    return true;
}

// Either the texts of the sizes offered, or "codec" for every size the
// video codec lists.
bool PresetSourceReader::readResolutions(const QJsonValue &value, const QString &place, ZTVideoDescription *video)
{
    if (value.isString() && value.toString() == QLatin1String(CodecResolutions)) {
        // The codec was set in readEncodings before this copy was made, so the meta describes the
        // encoding's codec; each size it lists is copied into a new option.
        ZTRef<ZTCodecMeta> meta = ZTRef<ZTCodecMeta>::adopt(createCodecMeta(video->codec()));
        if (meta->resolutionCount() == 0)
            return fail(place, QStringLiteral("codec %1 lists no sizes").arg(video->codec()));
        for (int i = 0; i < meta->resolutionCount(); ++i)
            video->appendResolutionOption(new ZTResolutionDescription(*meta->resolutionAt(i)));
        return true;
    }
    QJsonArray texts;
    // Array entries go through readResolution one by one, so "Auto" and explicit sizes may be
    // mixed.
    if (!value.isArray() || value.toArray().isEmpty())
        return fail(place, QStringLiteral("expected \"codec\" or a non-empty array of sizes"));
    texts = value.toArray();
    for (int i = 0; i < texts.size(); ++i) {
        if (!readResolution(texts.at(i), indexed(place, i), video))
            return false;
    }
    return true;
}

bool PresetSourceReader::readFormat(const QJsonValue &value, const QString &place, ZTFormatDecriptionCategory *category)
{
    QJsonObject source;
    QByteArray name;
    qint64 formatID = 0;
    if (!readObject(value, place, &source)
        || !checkKeys(source, place, {"name", "formatID"}, {"video", "audio", "resolutions"})
        || !readText(source.value("name"), member(place, "name"), NameCapacity, &name)
        || !readInteger(source.value("formatID"), member(place, "formatID"), &formatID))
        return false;
    // readInteger has already capped the value at the int maximum, so the narrowing cast keeps it
    // intact.
    if (!ZTFormatDescription::isKnownFormatID(static_cast<int>(formatID)))
        return fail(member(place, "formatID"), QStringLiteral("unknown container id %1").arg(formatID));
    if (!source.contains("video") && !source.contains("audio"))
        return fail(place, QStringLiteral("a preset needs \"video\", \"audio\" or both"));
    // Resolutions belong to video, so an audio-only preset carries neither key.
    if (source.contains("video") != source.contains("resolutions"))
        return fail(place, QStringLiteral("\"video\" and \"resolutions\" go together"));

    // Holding the format in a ZTRef means an early return below releases it.
    ZTRef<ZTFormatDescription> format = ZTRef<ZTFormatDescription>::adopt(new ZTFormatDescription);
    format->setName(name.constData());
    format->setFormatID(static_cast<int>(formatID));
    if (source.contains("audio")) {
        ZTAudioDescription *audio = nullptr;
        if (!findEncoding(m_audioEncodings, source.value("audio"), member(place, "audio"), &audio))
            return false;
        // A copy of the named encoding is used, so formats that name the same encoding never share
        // it.
        format->appendAudioDescription(new ZTAudioDescription(*audio));
    }
    if (source.contains("video")) {
        ZTVideoDescription *encoding = nullptr;
        if (!findEncoding(m_videoEncodings, source.value("video"), member(place, "video"), &encoding))
            return false;
        auto *video = new ZTVideoDescription(*encoding);
        format->appendVideoDescription(video);
        // Sizes go onto this format's own copy, after it has been appended, so the shared encoding
        // in the map never gains any.
        if (!readResolutions(source.value("resolutions"), member(place, "resolutions"), video))
            return false;
    }
    // The format reaches the category only once everything in it has been read.
    category->appendFormat(format.take());
    return true;
}

bool PresetSourceReader::readCategory(const QJsonValue &value, const QString &place, ZTFormatDecriptionCategory *root)
{
    QJsonObject source;
    QByteArray name;
    QJsonArray formats;
    if (!readObject(value, place, &source) || !checkKeys(source, place, {"name", "formats"}, {})
        || !readText(source.value("name"), member(place, "name"), NameCapacity, &name)
        || !readNonEmptyArray(source.value("formats"), member(place, "formats"), &formats))
        return false;
    ZTRef<ZTFormatDecriptionCategory> category =
        ZTRef<ZTFormatDecriptionCategory>::adopt(new ZTFormatDecriptionCategory);
    category->setName(name.constData());
    // A category needs at least one format, and its first failing format aborts the whole read.
    for (int f = 0; f < formats.size(); ++f) {
        if (!readFormat(formats.at(f), indexed(member(place, "formats"), f), category.get()))
            return false;
    }
    root->appendSubcategory(category.take());
    return true;
}

ZTFormatDescriptionMgr *PresetSourceReader::read(const QJsonObject &source)
{
    // Clearing makes the reader reusable: neither an old message nor an earlier read's encodings
    // carry over.
    m_error.clear();
    m_videoEncodings.clear();
    m_audioEncodings.clear();
    QJsonArray categories;
    // Encodings are read before the categories because formats look them up by name. Both are
    // optional at the top level, but a format naming an encoding of a kind left out fails with
    // "unknown encoding".
    if (!checkKeys(source, QString(), {"categories"}, {"video", "audio"})
        || (source.contains("video")
            && !readEncodings(source.value("video"), "video", VideoCodecFirst, VideoCodecLast, &m_videoEncodings))
        || (source.contains("audio")
            && !readEncodings(source.value("audio"), "audio", AudioCodecFirst, AudioCodecLast, &m_audioEncodings))
        || !readNonEmptyArray(source.value("categories"), QStringLiteral("categories"), &categories))
        return nullptr;
    // No image resources: this program shows none.
    ZTRef<ZTFormatDescriptionMgr> catalogue = ZTRef<ZTFormatDescriptionMgr>::adopt(new ZTFormatDescriptionMgr(nullptr));
    for (int c = 0; c < categories.size(); ++c) {
        // Each category becomes a subcategory of the catalogue's root, in the source's order.
        if (!readCategory(categories.at(c), indexed(QStringLiteral("categories"), c), catalogue->rootCategory()))
            return nullptr;
    }
    // The caller receives the catalogue; after a null return, m_error holds the first message.
    return catalogue.take();
}
