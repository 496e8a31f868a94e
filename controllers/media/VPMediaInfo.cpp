/*
 * Keeps each media record listed in VPMediaRecords under the key of its URL, and turns the
 * record's stored state into a JSON object for the settings store and back. The constructors enrol
 * the record, the destructor removes it, and setUrl moves it to its new key. The subtitle choice
 * is written twice: once in a structured member, and once as a plain index that older builds read.
 * Reading uses the structured member when it is there and the plain index otherwise.
 */
#include "VPMediaInfo.h"

#include "VPMediaRecords.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

const QString kUrlMember = QStringLiteral("VideoPlayerKey-url");
const QString kPositionMember = QStringLiteral("VideoPlayerKey-pos");
const QString kAudioMember = QStringLiteral("VideoPlayerKey-aud");
const QString kSubtitleFilesMember = QStringLiteral("VideoPlayerKey-subarr");

} // namespace

VPMediaInfo::VPMediaInfo(const QUrl &url, QObject *parent)
    : QObject(parent), m_url(url), m_key(VPMediaRecords::keyOf(url))
{
    VPMediaRecords::enrol(this);
}

VPMediaInfo::VPMediaInfo(const VPMediaInfo &other)
    : QObject(nullptr), ZTObject(other), m_url(other.m_url), m_key(other.m_key)
{
    // The fields are copied before enrolling, so the record table only sees the copy once it is
    // complete.
    copyFieldsFrom(other);
    VPMediaRecords::enrol(this);
}

VPMediaInfo::~VPMediaInfo()
{
    VPMediaRecords::leave(this);
}

void VPMediaInfo::setUrl(const QUrl &url)
{
    // The record has to leave under its old key before m_key changes; otherwise the table would
    // look it up under the new key and not find it.
    VPMediaRecords::leave(this);
    m_url = url;
    m_key = VPMediaRecords::keyOf(url);
    VPMediaRecords::enrol(this);
}

QJsonObject VPMediaInfo::storedState() const
{
    QJsonObject state;
    state.insert(kUrlMember, m_url.toLocalFile());
    // JSON numbers are doubles, so the float position is widened here and narrowed again in
    // restoreState.
    state.insert(kPositionMember, static_cast<double>(position()));
    state.insert(kAudioMember, m_audioIndex);
    writeSubtitleChoice(state);
    state.insert(kSubtitleFilesMember, QJsonArray::fromStringList(m_subtitleFiles));
    return state;
}

void VPMediaInfo::restoreState(const QJsonObject &state)
{
    // The URL is not read back from the state; the record keeps its own file.
    setPosition(static_cast<float>(state.value(kPositionMember).toDouble()));
    // A missing member gives -1, which means the file's own default audio track.
    m_audioIndex = state.value(kAudioMember).toInt(-1);
    QStringList subtitleFiles;
    for (const QJsonValue &file : state.value(kSubtitleFilesMember).toArray())
        subtitleFiles.append(file.toString());
    m_subtitleFiles = subtitleFiles;
    readSubtitleChoice(state);
}

void VPMediaInfo::copyFieldsFrom(const VPMediaInfo &other)
{
    // Copying a record onto itself would do nothing, so it returns at once.
    if (&other == this)
        return;
    setPosition(other.position());
    setEnded(other.ended());
    m_audioIndex = other.m_audioIndex;
    m_subtitleIndex = other.m_subtitleIndex;
    m_subtitleTrack = other.m_subtitleTrack;
    m_subtitleFiles = other.m_subtitleFiles;
    setDisplayTexts(other.m_resolution, other.m_fps, other.m_dataRate, other.m_dataSize, other.m_format);
}

bool VPMediaInfo::isExist() const
{
    const QString local = m_url.toLocalFile();
    // A URL that is not a local file gives an empty path, so it counts as not existing.
    return !local.isEmpty() && QFileInfo::exists(local);
}

QString VPMediaInfo::fileName() const
{
    return m_url.fileName();
}

QString VPMediaInfo::baseName() const
{
    return QFileInfo(m_url.fileName()).baseName();
}

QString VPMediaInfo::path() const
{
    return m_url.toLocalFile();
}

void VPMediaInfo::setDisplayTexts(const QString &resolution, const QString &fps, const QString &dataRate,
                                  const QString &dataSize, const QString &format)
{
    m_resolution = resolution;
    m_fps = fps;
    m_dataRate = dataRate;
    m_dataSize = dataSize;
    m_format = format;
}

namespace {
const QString SubtitleChoiceMember = QStringLiteral("VideoPlayerKey-subchoice");
const QString SubtitleIndexMember = QStringLiteral("VideoPlayerKey-sub");
const QString KindKey = QStringLiteral("kind");
const QString IndexKey = QStringLiteral("index");
const QString NoneKind = QStringLiteral("none");
const QString TrackKind = QStringLiteral("track");
const QString FileKind = QStringLiteral("file");
}

void VPMediaInfo::writeSubtitleChoice(QJsonObject &entry) const
{
    const bool track = m_subtitleTrack >= 0;
    // For example, track -1 with subtitle index 1 and two files gives kind "file" and index 1;
    // index 5 with two files gives "none" and -1.
    const bool file = !track && m_subtitleIndex >= 0 && m_subtitleIndex < m_subtitleFiles.size();
    QJsonObject choice;
    choice.insert(KindKey, track ? TrackKind : file ? FileKind : NoneKind);
    choice.insert(IndexKey, track ? m_subtitleTrack : file ? m_subtitleIndex : -1);
    entry.insert(SubtitleChoiceMember, choice);
    // An older build would take a track's number for a file's.
    entry.insert(SubtitleIndexMember, track ? -1 : m_subtitleIndex);
}

void VPMediaInfo::readSubtitleChoice(const QJsonObject &entry)
{
    const QJsonValue stored = entry.value(SubtitleChoiceMember);
    if (!stored.isObject()) {
        // An entry without the choice member and without the plain index reads as 0, which chooses
        // the first loaded file.
        setSubtitleIndex(entry.value(SubtitleIndexMember).toInt());
        return;
    }
    const QJsonObject choice = stored.toObject();
    const QString kind = choice.value(KindKey).toString();
    const int index = choice.value(IndexKey).toInt(-1);
    // An unknown kind or a negative index clears the choice.
    if (kind == TrackKind && index >= 0)
        setSubtitleTrack(index);
    else if (kind == FileKind && index >= 0)
        setSubtitleIndex(index);
    else
        setSubtitleIndex(-1);
}
