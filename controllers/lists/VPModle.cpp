#include "VPModle.h"

#include "VPMediaInfo.h"
#include "VPMediaRecords.h"
#include "VPSettings.h"
#include "VPUtility.h"
#include "ZTDemuxerSource.h"
#include "ZTRef.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>

#include <algorithm>
#include <utility>

namespace {

bool isMediaSuffix(const QString &suffix)
{
    return VPUtility::isVideo(suffix) || VPUtility::isAudio(suffix);
}

void logIndexError()
{
    qDebug() << "mediaAtIndex"
             << "index error";
}

} // namespace

VPModle::VPModle(QObject *parent) : QAbstractListModel(parent), m_selection(this)
{
    QJSEngine::setObjectOwnership(&m_selection, QJSEngine::CppOwnership);
}

VPModle::~VPModle()
{
    m_removed.clear();
    releaseRecords();
    // Records this model created and another list still holds must outlive
    // it: QObject would delete its children now, and that list's release
    // would then delete them a second time. From here on they live by
    // their reference count alone, so the UI engine must not collect them.
    const QList<VPMediaInfo *> survivors = findChildren<VPMediaInfo *>(Qt::FindDirectChildrenOnly);
    for (VPMediaInfo *media : survivors) {
        media->setParent(nullptr);
        QJSEngine::setObjectOwnership(media, QJSEngine::CppOwnership);
    }
}

void VPModle::registerMetaTypes()
{
    // Registering a container type also registers its conversion to a
    // sequential iterable, which the UI engine needs to read the lists.
    qRegisterMetaType<VPMediaInfo *>("VPMediaInfo*");
    qRegisterMetaType<QList<VPMediaInfo *>>("QList<VPMediaInfo*>");
    qRegisterMetaType<QList<QUrl>>("QList<QUrl>");
}

int VPModle::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_medias.size());
}

QVariant VPModle::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || !isValidIndex(row))
        return QVariant();
    VPMediaInfo *media = entryAt(row);
    switch (role) {
    case NameRole:
        return media->fileName();
    case UrlRole:
        return media->url();
    case InfoRole:
        return QVariant::fromValue(media);
    case IndexRole:
        return row;
    case IsExistRole:
        // Shown grey: gone from disk, or tried and not playable.
        return media->isPlayable();
    default:
        return QString();
    }
}

QHash<int, QByteArray> VPModle::roleNames() const
{
    return {{NameRole, "name"}, {UrlRole, "url"}, {InfoRole, "info"}, {IndexRole, "index"}, {IsExistRole, "isExist"}};
}

bool VPModle::isPlayable(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return false;
    ZTRef<ZTDemuxerSource> source = ZTRef<ZTDemuxerSource>::adopt(new ZTDemuxerSource(path.toUtf8().constData()));
    return source->open(1) == 0;
}

VPMediaInfo *VPModle::addMedia(const QUrl &file)
{
    // A listed file is not opened again.
    if (indexOfKey(VPMediaRecords::keyOf(file)) < 0 && !isPlayable(file))
        return nullptr;
    return addPlayableMedia(file);
}

VPMediaInfo *VPModle::addPlayableMedia(const QUrl &file)
{
    // Adding a listed file again keeps where it was and what was chosen.
    const int listed = indexOfKey(VPMediaRecords::keyOf(file));
    if (listed >= 0)
        return entryAt(listed);
    auto media = ZTRef<VPMediaInfo>::adopt(VPMediaRecords::acquire(file, this));
    return addMediaInfo(media.get());
}

VPMediaInfo *VPModle::addMediaInfo(VPMediaInfo *mediaInfo)
{
    if (!mediaInfo)
        return nullptr;
    // The entry is the file's state: another record of the same file (made
    // by hand, outside the record table) must not overwrite it.
    const int existing = indexOfMedia(mediaInfo);
    if (existing >= 0)
        return entryAt(existing);
    auto entry = ZTRef<VPMediaInfo>::share(mediaInfo);
    if (mediasCount() < capacity())
        m_medias.push_back(std::move(entry));
    else
        letGo(std::exchange(m_medias.back(), std::move(entry)));
    emit contentChanged();
    return mediaInfo;
}

VPMediaInfo *VPModle::addMediaFile(const QString &path)
{
    const QFileInfo file(path);
    if (!isMediaSuffix(file.suffix()))
        return nullptr;
    return addMedia(QUrl::fromLocalFile(file.absoluteFilePath()));
}

VPMediaInfo *VPModle::addFolder(const QUrl &folder)
{
    const QDir dir(folder.toLocalFile());
    VPMediaInfo *first = nullptr;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name)) {
        VPMediaInfo *added = addMediaFile(file.absoluteFilePath());
        if (!first)
            first = added;
    }
    return first;
}

VPMediaInfo *VPModle::addFiles(const QList<QUrl> &files)
{
    VPMediaInfo *first = nullptr;
    for (const QUrl &url : files) {
        VPMediaInfo *added = addMediaFile(url.toLocalFile());
        if (!first)
            first = added;
    }
    return first;
}

bool VPModle::deleteAtIndex(int index)
{
    if (!isValidIndex(index)) {
        qDebug("error: delete playlist index %d\n", index);
        return false;
    }
    letGo(takeAt(index));
    emit contentChanged();
    return true;
}

bool VPModle::deleteAtIndexes(const QList<int> &indexes)
{
    QList<int> rows;
    for (int index : indexes) {
        if (isValidIndex(index) && !rows.contains(index))
            rows.append(index);
    }
    if (rows.isEmpty())
        return false;
    std::sort(rows.begin(), rows.end());

    const bool hadCurrent = isValidIndex(m_currentIndex);
    VPMediaInfo *current = hadCurrent ? entryAt(m_currentIndex) : nullptr;
    if (current && rows.contains(m_currentIndex)) {
        // The first entry after it that stays, or none.
        current = nullptr;
        for (int row = m_currentIndex + 1; row < mediasCount() && !current; ++row) {
            if (!rows.contains(row))
                current = entryAt(row);
        }
    }
    m_removed.clear();
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        ZTRef<VPMediaInfo> record = takeAt(*row);
        m_selection.forget(record.get());
        // The list's reference moves to the undo set.
        m_removed.insert(m_removed.begin(), {*row, std::move(record)});
    }
    if (hadCurrent)
        m_currentIndex = rowOf(current);
    emit contentChanged();
    return true;
}

bool VPModle::removeAll()
{
    QList<int> rows;
    for (int row = 0; row < mediasCount(); ++row)
        rows.append(row);
    return deleteAtIndexes(rows);
}

int VPModle::undoRemove()
{
    VPMediaInfo *current = isValidIndex(m_currentIndex) ? entryAt(m_currentIndex) : nullptr;
    int restored = 0;
    for (auto &removed : std::exchange(m_removed, {})) {
        if (indexOfMedia(removed.second.get()) >= 0)
            continue;
        const int row = std::min(removed.first, mediasCount());
        m_medias.insert(m_medias.begin() + row, std::move(removed.second));
        ++restored;
    }
    if (current)
        m_currentIndex = rowOf(current);
    if (restored > 0)
        emit contentChanged();
    return restored;
}

void VPModle::clear()
{
    m_removed.clear();
    releaseRecords();
    emit contentChanged();
}

ZTRef<VPMediaInfo> VPModle::takeAt(int row)
{
    const auto place = m_medias.begin() + row;
    ZTRef<VPMediaInfo> record = std::move(*place);
    m_medias.erase(place);
    return record;
}

int VPModle::rowOf(const VPMediaInfo *record) const
{
    const auto found = std::find_if(m_medias.cbegin(), m_medias.cend(),
                                    [record](const ZTRef<VPMediaInfo> &media) { return media.get() == record; });
    return found == m_medias.cend() ? -1 : static_cast<int>(found - m_medias.cbegin());
}

void VPModle::letGo(ZTRef<VPMediaInfo> record)
{
    m_selection.forget(record.get());
    // Dropping the list's reference, here, frees a record that no other list
    // holds.
}

void VPModle::releaseRecords()
{
    for (ZTRef<VPMediaInfo> &media : std::exchange(m_medias, {}))
        letGo(std::move(media));
}

QList<VPMediaInfo *> VPModle::medias() const
{
    QList<VPMediaInfo *> records;
    records.reserve(mediasCount());
    for (const ZTRef<VPMediaInfo> &media : m_medias)
        records.append(media.get());
    return records;
}

int VPModle::mediasCount() const
{
    return static_cast<int>(m_medias.size());
}

VPMediaInfo *VPModle::mediaAtIndex(int index) const
{
    if (!isValidIndex(index)) {
        logIndexError();
        return nullptr;
    }
    return entryAt(index);
}

int VPModle::indexOfMedia(VPMediaInfo *mediaInfo) const
{
    return mediaInfo ? indexOfKey(mediaInfo->key()) : -1;
}

int VPModle::indexOfKey(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < mediasCount(); ++i) {
        if (entryAt(i)->key() == key)
            return i;
    }
    return -1;
}

void VPModle::mediaToFront(int index)
{
    if (index < 1 || index >= mediasCount())
        return;
    std::rotate(m_medias.begin(), m_medias.begin() + index, m_medias.begin() + index + 1);
    emit contentChanged();
}

void VPModle::mediaToFront(VPMediaInfo *mediaInfo)
{
    mediaToFront(indexOfMedia(mediaInfo));
}

void VPModle::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit contentChanged();
}

void VPModle::setCurrentMedia(VPMediaInfo *mediaInfo)
{
    setCurrentIndex(indexOfMedia(mediaInfo));
}

VPMediaInfo *VPModle::currentMedia() const
{
    if (m_medias.empty() || m_currentIndex == -1)
        return nullptr;
    return mediaAtIndex(m_currentIndex);
}

int VPModle::currentIndex() const
{
    return m_currentIndex;
}

bool VPModle::serialize()
{
    QVariantList stored;
    for (const ZTRef<VPMediaInfo> &media : m_medias)
        stored.append(media->storedState());
    QSettings &settings = VPSettings::settings();
    settings.setValue(settingsKey(), stored);
    settings.setValue(QString::fromLatin1(FormatKey), StoredFormat);
    settings.sync();
    return true;
}

bool VPModle::deserialize()
{
    QSettings &settings = VPSettings::settings();
    const QVariant value = settings.value(settingsKey());
    if (!value.canConvert<QVariantList>())
        return true;
    const int format = settings.value(QString::fromLatin1(FormatKey), 1).toInt();
    for (const QVariant &element : value.toList())
        listStored(element, format);
    return true;
}

bool VPModle::listStored(const QVariant &element, int format)
{
    // Anything but an object is not an entry this program wrote; skipping it
    // keeps a damaged store from adding entries without a file.
    QJsonObject state;
    if (element.metaType() == QMetaType::fromType<QJsonObject>())
        state = element.toJsonObject();
    else if (element.metaType() == QMetaType::fromType<QVariantMap>())
        state = QJsonObject::fromVariantMap(element.toMap());
    else
        return false;

    const QUrl url = QUrl::fromLocalFile(state.value(QStringLiteral("VideoPlayerKey-url")).toString());
    if (indexOfKey(VPMediaRecords::keyOf(url)) >= 0)
        return false;
    if (format < 2) {
        // Earlier versions stored a track number they never chose nor
        // applied: the file's own default track stays.
        state.remove(QStringLiteral("VideoPlayerKey-aud"));
    }
    bool created = false;
    auto record = ZTRef<VPMediaInfo>::adopt(VPMediaRecords::acquire(url, this, &created));
    // Earlier versions kept a record per list, and only the one that played
    // moved on: of two states of one file, the later position is the one
    // the user left. Since then both lists store the same state.
    if (created || (format < 2 && state.value(QStringLiteral("VideoPlayerKey-pos")).toDouble() > record->position()))
        record->restoreState(state);
    m_medias.push_back(std::move(record));
    return true;
}
