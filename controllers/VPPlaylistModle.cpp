/*
 * Specializes the media list as the playlist: it has no size limit and its own settings key, and
 * it stores a play order and a current index next to the list. nextPlayMediaIndex picks the
 * following entry according to the play order. deserialize runs in the constructor, so the model
 * starts with the stored list, order and current entry.
 */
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
    m_playType = type;
}

VPPlaylistModle::VPPlayType VPPlaylistModle::playType() const
{
    return m_playType;
}

VPPlaylistModle::VPPlayType VPPlaylistModle::nextType(VPPlayType type) const
{
    // Cycles through the four orders; the value 3 wraps to 0.
    return static_cast<VPPlayType>((static_cast<int>(type) + 1) % kPlayTypeCount);
}

int VPPlaylistModle::nextPlayMediaIndex() const
{
    const int count = mediasCount();
    if (count == 0)
        return -1;
    const int current = currentIndex();
    switch (m_playType) {
    case ListLoop:
        // Wraps to the start: with current 4 of 5 entries the result is 0.
        return (current + 1) % count;
    case SingleLoop:
        // Returns the current index unchanged, so the same entry plays again.
        return current;
    case Random:
        // Seeded by the wall clock on every call: two calls within one
        // second pick the same entry.
        std::srand(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay() / 1000));
        return std::rand() % count;
    case Sequence:
    default:
        return nextExistingIndex();
    }
}

int VPPlaylistModle::nextExistingIndex() const
{
    const QList<VPMediaInfo *> entries = medias();
    // Files deleted from disk since they were listed are passed over.
    for (int i = qMax(currentIndex() + 1, 0); i < entries.size(); ++i) {
        if (entries.at(i)->isExist())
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
    // A stored 7, for example, becomes Sequence.
    m_playType = (type >= 0 && type < kPlayTypeCount) ? static_cast<VPPlayType>(type) : Sequence;
    setCurrentIndex(storedCurrentIndex());
    return true;
}

int VPPlaylistModle::storedCurrentIndex() const
{
    bool ok = false;
    const int index = VPSettings::settings().value(kCurrentIndexKey).toInt(&ok);
    // A missing or non-numeric value, an index past the loaded list, or an entry whose file is
    // gone gives -1, meaning no current entry.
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
    // INT_MAX means addMediaInfo never has to replace the last entry.
    return INT_MAX;
}
