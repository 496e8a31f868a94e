#include "VPMediaInfo.h"

#include <QFileInfo>

VPMediaInfo::VPMediaInfo(const QUrl &url, QObject *parent) : QObject(parent), m_url(url) {}

VPMediaInfo::VPMediaInfo(const VPMediaInfo &other) : QObject(nullptr), ZTObject(other)
{
    copyFieldsFrom(other);
}

VPMediaInfo::~VPMediaInfo() = default;

void VPMediaInfo::copyFieldsFrom(const VPMediaInfo &other)
{
    if (&other == this)
        return;
    m_url = other.m_url;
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
        setSubtitleIndex(entry.value(SubtitleIndexMember).toInt());
        return;
    }
    const QJsonObject choice = stored.toObject();
    const QString kind = choice.value(KindKey).toString();
    const int index = choice.value(IndexKey).toInt(-1);
    if (kind == TrackKind && index >= 0)
        setSubtitleTrack(index);
    else if (kind == FileKind && index >= 0)
        setSubtitleIndex(index);
    else
        setSubtitleIndex(-1);
}
