/*
 * Keeps one media file's playback record (url, position, chosen audio and subtitle, subtitle files
 * and display texts) and keeps it registered with VPMediaRecords under the key derived from its
 * url. Each constructor enrols the object and the destructor leaves. setUrl leaves before the key
 * changes and enrols again after, so the registry only sees the current key. State goes out as a
 * JSON object with the VideoPlayerKey members and comes back through restoreState, while
 * copyFieldsFrom moves the same fields between two live records.
 */
#include "VPMediaInfo.h"

#include "VPMediaRecords.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

const QString kUrlMember = QStringLiteral("VideoPlayerKey-url");
const QString kPositionMember = QStringLiteral("VideoPlayerKey-pos");
const QString kAudioMember = QStringLiteral("VideoPlayerKey-aud");
const QString kSubtitleMember = QStringLiteral("VideoPlayerKey-sub");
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
    copyFieldsFrom(other);
    VPMediaRecords::enrol(this);
}

VPMediaInfo::~VPMediaInfo()
{
    VPMediaRecords::leave(this);
}

void VPMediaInfo::setUrl(const QUrl &url)
{
    // Leaving happens before m_key changes, so the record is removed under the same key it was
    // enrolled with.
    VPMediaRecords::leave(this);
    m_url = url;
    m_key = VPMediaRecords::keyOf(url);
    VPMediaRecords::enrol(this);
}

QJsonObject VPMediaInfo::storedState() const
{
    QJsonObject state;
    state.insert(kUrlMember, m_url.toLocalFile());
    // QJsonValue has no float type, so the position is widened to double.
    state.insert(kPositionMember, static_cast<double>(position()));
    state.insert(kAudioMember, m_audioIndex);
    state.insert(kSubtitleMember, m_subtitleIndex);
    state.insert(kSubtitleFilesMember, QJsonArray::fromStringList(m_subtitleFiles));
    return state;
}

void VPMediaInfo::restoreState(const QJsonObject &state)
{
    setPosition(static_cast<float>(state.value(kPositionMember).toDouble()));
    // A missing audio member gives -1, while a missing subtitle member on the next line gives 0.
    m_audioIndex = state.value(kAudioMember).toInt(-1);
    m_subtitleIndex = state.value(kSubtitleMember).toInt();
    QStringList subtitleFiles;
    for (const QJsonValue &file : state.value(kSubtitleFilesMember).toArray())
        subtitleFiles.append(file.toString());
    m_subtitleFiles = subtitleFiles;
}

void VPMediaInfo::copyFieldsFrom(const VPMediaInfo &other)
{
    if (&other == this)
        return;
    setPosition(other.position());
    setEnded(other.ended());
    m_audioIndex = other.m_audioIndex;
    m_subtitleIndex = other.m_subtitleIndex;
    m_subtitleFiles = other.m_subtitleFiles;
    setDisplayTexts(other.m_resolution, other.m_fps, other.m_dataRate, other.m_dataSize, other.m_format);
}

bool VPMediaInfo::isExist() const
{
    const QString local = m_url.toLocalFile();
    // A url that is not a local file gives an empty path and counts as missing without touching
    // the disk.
    return !local.isEmpty() && QFileInfo::exists(local);
}

QString VPMediaInfo::fileName() const
{
    return m_url.fileName();
}

QString VPMediaInfo::baseName() const
{
    // baseName cuts at the first dot: "clip.part1.mkv" gives "clip".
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
