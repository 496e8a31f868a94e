#include "VPPlaylistModle.h"

#include "VPMediaInfo.h"
#include "VPSettings.h"

#include <QTime>

#include <climits>
#include <cstdlib>

namespace {

const QString kPlayTypeKey = QStringLiteral("VideoPlayerKey-playlist-type");
const QString kCurrentIndexKey = QStringLiteral("VideoPlayerKey-playlist-index");
const int kPlayTypeCount = 4;

} // namespace

VPPlaylistModle::VPPlaylistModle(QObject *parent) : VPModle(parent)
{
    deserialize();
}

void VPPlaylistModle::setPlayType(VPPlayType type)
{
    if (type == m_playType)
        return;
    m_playType = type;
    emit contentChanged();
}

VPPlaylistModle::VPPlayType VPPlaylistModle::playType() const
{
    return m_playType;
}

VPPlaylistModle::VPPlayType VPPlaylistModle::nextType(VPPlayType type) const
{
    return static_cast<VPPlayType>((static_cast<int>(type) + 1) % kPlayTypeCount);
}

int VPPlaylistModle::nextPlayMediaIndex() const
{
    const int count = mediasCount();
    if (count == 0)
        return -1;
    const int current = currentIndex();
    const QList<VPMediaInfo *> entries = medias();
    // Entries that are gone or failed to open are never chosen: a list of
    // them must not be cycled through for ever.
    const auto playable = [&entries](int index) { return entries.at(index)->isPlayable(); };
    switch (m_playType) {
    case ListLoop:
        for (int step = 1; step <= count; ++step) {
            const int index = (qMax(current, -1) + step + count) % count;
            if (playable(index))
                return index;
        }
        return -1;
    case SingleLoop:
        return isValidIndex(current) && playable(current) ? current : -1;
    case Random: {
        QList<int> candidates;
        for (int index = 0; index < count; ++index) {
            if (playable(index))
                candidates.append(index);
        }
        if (candidates.isEmpty())
            return -1;
        // Seeded by the wall clock on every call: two calls within one
        // second pick the same entry.
        std::srand(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay() / 1000));
        return candidates.at(std::rand() % candidates.size());
    }
    case Sequence:
    default:
        return nextExistingIndex();
    }
}

int VPPlaylistModle::nextExistingIndex() const
{
    const QList<VPMediaInfo *> entries = medias();
    // Files deleted from disk since they were listed, or that failed to
    // open, are passed over.
    for (int i = qMax(currentIndex() + 1, 0); i < entries.size(); ++i) {
        if (entries.at(i)->isPlayable())
            return i;
    }
    return -1;
}

bool VPPlaylistModle::serialize()
{
    VPModle::serialize();
    QSettings &settings = VPSettings::settings();
    settings.setValue(kPlayTypeKey, static_cast<int>(m_playType));
    settings.setValue(kCurrentIndexKey, currentIndex());
    settings.sync();
    return true;
}

bool VPPlaylistModle::deserialize()
{
    VPModle::deserialize();
    // An unknown stored order would leave the play-order button without a
    // state; it falls back to playing in sequence.
    const int type = VPSettings::settings().value(kPlayTypeKey, 0).toInt();
    m_playType = (type >= 0 && type < kPlayTypeCount) ? static_cast<VPPlayType>(type) : Sequence;
    setCurrentIndex(storedCurrentIndex());
    return true;
}

int VPPlaylistModle::storedCurrentIndex() const
{
    bool ok = false;
    const int index = VPSettings::settings().value(kCurrentIndexKey).toInt(&ok);
    if (!ok || !isValidIndex(index) || !medias().at(index)->isExist())
        return -1;
    return index;
}

QString VPPlaylistModle::settingsKey() const
{
    return QStringLiteral("VideoPlayerKey-playlist");
}

int VPPlaylistModle::capacity() const
{
    return INT_MAX;
}
