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
