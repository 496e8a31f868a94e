/*
 * Implements the shared media list behind the playlist and recent-files models. Records are probed
 * with a demuxer, held in m_medias by one reference each, and exposed to the UI through list-model
 * roles and invokable calls. Every change to membership, order, current index or an entry's fields
 * emits contentChanged instead of the model's change signals. serialize writes each record as a
 * JSON object under the subclass's settingsKey, and deserialize rebuilds records from those
 * objects, so subclasses only supply the key and the capacity. The destructor drops the list's
 * references and detaches any record still held elsewhere.
 */
#include "VPModle.h"

#include "VPMediaInfo.h"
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

#include <utility>

namespace {

const QString kUrlMember = QStringLiteral("VideoPlayerKey-url");
const QString kPositionMember = QStringLiteral("VideoPlayerKey-pos");
const QString kAudioMember = QStringLiteral("VideoPlayerKey-aud");
const QString kSubtitleFilesMember = QStringLiteral("VideoPlayerKey-subarr");

QJsonObject storedForm(const VPMediaInfo &media)
{
    QJsonObject object;
    object.insert(kUrlMember, media.url().toLocalFile());
    object.insert(kPositionMember, static_cast<double>(media.position()));
    object.insert(kAudioMember, media.audioIndex());
    // Unlike the other members, the subtitle choice is written by the record itself, and
    // recordFromStore reads it back through readSubtitleChoice.
    media.writeSubtitleChoice(object);
    object.insert(kSubtitleFilesMember, QJsonArray::fromStringList(media.subtitleFiles()));
    return object;
}

bool isMediaSuffix(const QString &suffix)
{
    return VPUtility::isVideo(suffix) || VPUtility::isAudio(suffix);
}

void logIndexError()
{
    qDebug() << "mediaAtIndex" << "index error";
}

} // namespace

VPModle::VPModle(QObject *parent) : QAbstractListModel(parent) {}

VPModle::~VPModle()
{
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
    // A flat list: only the invalid root parent has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_medias.size());
}

QVariant VPModle::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || !isValidIndex(row))
        return QVariant();
    VPMediaInfo *media = m_medias.at(row);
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
        // Unknown roles give an empty string rather than an invalid QVariant.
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
    // Only whether open succeeds matters; the source is not kept after the probe.
    return source->open(1) == 0;
}

VPMediaInfo *VPModle::addMedia(const QUrl &file)
{
    // Probing comes first, so a file that fails to open never creates a record.
    if (!isPlayable(file))
        return nullptr;
    // The record is created as a child of this model and the ZTRef holds its creation reference
    // while addMediaInfo takes the list's own. For a url already listed, the new record only
    // supplies fields to copyFieldsFrom, so the entry's position and stream choices are
    // overwritten with a fresh record's values.
    ZTRef<VPMediaInfo> media = ZTRef<VPMediaInfo>::adopt(new VPMediaInfo(file, this));
    return addMediaInfo(media.get());
}

VPMediaInfo *VPModle::addMediaInfo(VPMediaInfo *mediaInfo)
{
    if (!mediaInfo)
        return nullptr;
    // Duplicates are found by url, not by pointer, so a second record for the same file updates
    // the listed one instead of being listed twice.
    const int existing = indexOfMedia(mediaInfo);
    if (existing >= 0) {
        VPMediaInfo *entry = m_medias.at(existing);
        entry->copyFieldsFrom(*mediaInfo);
        emit contentChanged();
        return entry;
    }
    // The list's reference is taken before the record is stored, so the record stays alive for as
    // long as it is listed.
    mediaInfo->retain();
    if (m_medias.size() < capacity()) {
        m_medias.append(mediaInfo);
    } else {
        // When full, the last entry loses its place and its reference: with capacity 3 and entries
        // A, B, C, adding D gives A, B, D.
        m_medias.last()->release();
        m_medias.last() = mediaInfo;
    }
    emit contentChanged();
    return mediaInfo;
}

VPMediaInfo *VPModle::addMediaFile(const QString &path)
{
    const QFileInfo file(path);
    // Only suffixes that VPUtility calls video or audio pass; any other file returns null without
    // being probed.
    if (!isMediaSuffix(file.suffix()))
        return nullptr;
    return addMedia(QUrl::fromLocalFile(file.absoluteFilePath()));
}

VPMediaInfo *VPModle::addFolder(const QUrl &folder)
{
    const QDir dir(folder.toLocalFile());
    VPMediaInfo *first = nullptr;
    // Only regular files directly inside the folder are taken, sorted by name; subfolders are not
    // entered.
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name)) {
        VPMediaInfo *added = addMediaFile(file.absoluteFilePath());
        // first is the first non-null result, which may be an entry that was already listed and
        // was returned by addMediaInfo.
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
    // Dropping the list's reference frees a record that no other list holds.
    m_medias.takeAt(index)->release();
    emit contentChanged();
    return true;
}

bool VPModle::deleteAtIndexes(const QList<int> &indexes)
{
    Q_UNUSED(indexes)
    return true;
}

void VPModle::clear()
{
    releaseRecords();
    emit contentChanged();
}

void VPModle::releaseRecords()
{
    // The list is emptied before any release, so anything that runs during a release sees an empty
    // model.
    const QList<VPMediaInfo *> medias = std::exchange(m_medias, {});
    for (VPMediaInfo *media : medias)
        media->release();
}

QList<VPMediaInfo *> VPModle::medias() const
{
    return m_medias;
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
    return m_medias.at(index);
}

int VPModle::indexOfMedia(VPMediaInfo *mediaInfo) const
{
    if (!mediaInfo)
        return -1;
    const QUrl url = mediaInfo->url();
    for (int i = 0; i < m_medias.size(); ++i) {
        if (m_medias.at(i)->url() == url)
            return i;
    }
    return -1;
}

void VPModle::mediaToFront(int index)
{
    // Index 0 is already at the front and -1 (a record not listed) is ignored, so only indexes 1
    // to size-1 move.
    if (index < 1 || index >= m_medias.size())
        return;
    m_medias.move(index, 0);
    emit contentChanged();
}

void VPModle::mediaToFront(VPMediaInfo *mediaInfo)
{
    mediaToFront(indexOfMedia(mediaInfo));
}

void VPModle::setCurrentIndex(int index)
{
    // Setting the same index again emits nothing.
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
    // A current index out of range goes on to mediaAtIndex, which logs the error and returns null.
    if (m_medias.isEmpty() || m_currentIndex == -1)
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
    // Entries are written in list order, so deserialize restores the same order.
    for (const VPMediaInfo *media : std::as_const(m_medias))
        stored.append(storedForm(*media));
    QSettings &settings = VPSettings::settings();
    settings.setValue(settingsKey(), stored);
    // sync writes the store out now rather than at a time the settings object chooses.
    settings.sync();
    return true;
}

bool VPModle::deserialize()
{
    const QVariant value = VPSettings::settings().value(settingsKey());
    // A missing key leaves the list as it is and still reports success.
    if (!value.canConvert<QVariantList>())
        return true;
    for (const QVariant &element : value.toList()) {
        // Entries are appended as stored, without the url check or capacity limit of addMediaInfo
        // and without emitting contentChanged.
        if (VPMediaInfo *media = recordFromStore(element))
            m_medias.append(media);
    }
    return true;
}

VPMediaInfo *VPModle::recordFromStore(const QVariant &element)
{
    // Anything but an object is not an entry this program wrote; skipping it
    // keeps a damaged store from adding entries without a file.
    QJsonObject object;
    // A stored entry may come back as a QJsonObject or as a QVariantMap, so both forms are
    // accepted.
    if (element.metaType() == QMetaType::fromType<QJsonObject>())
        object = element.toJsonObject();
    else if (element.metaType() == QMetaType::fromType<QVariantMap>())
        object = QJsonObject::fromVariantMap(element.toMap());
    else
        return nullptr;

    // A missing url member gives an empty path. The record is not probed here, so files gone since
    // they were stored are still listed.
    auto *media = new VPMediaInfo(QUrl::fromLocalFile(object.value(kUrlMember).toString()), this);
    media->setPosition(static_cast<float>(object.value(kPositionMember).toDouble()));
    // A missing audio member gives 0 here.
    media->setAudioIndex(object.value(kAudioMember).toInt());
    media->readSubtitleChoice(object);
    QStringList subtitleFiles;
    for (const QJsonValue &file : object.value(kSubtitleFilesMember).toArray())
        subtitleFiles.append(file.toString());
    media->setSubtitleFiles(subtitleFiles);
    return media;
}
