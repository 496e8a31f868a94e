#pragma once

#include "VPRowSelection.h"
#include "ZTRef.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

class VPMediaInfo;

// An ordered list of media records that persists in the settings store: the
// base of the playlist and the recent-files list. The list holds one
// reference on each record, and a file is listed at most once; both lists
// share the one record of each file (VPMediaRecords), so its state is the
// same in both. Files are probed before they are added. The model never
// sends change notifications; the UI rebuilds its views after each change
// it makes.
class VPModle : public QAbstractListModel {
    Q_OBJECT
    Q_MOC_INCLUDE("VPMediaInfo.h")
    // The checked rows (kept by record, not by position).
    Q_PROPERTY(VPRowSelection *selection READ selection CONSTANT)
public:
    // Written with the lists: 2 since both lists share one record per file.
    static constexpr const char *FormatKey = "VideoPlayerKey-format";
    static constexpr int StoredFormat = 2;

    enum Roles { NameRole = Qt::UserRole + 1, UrlRole, InfoRole, IndexRole, IsExistRole };

    explicit VPModle(QObject *parent = nullptr);
    ~VPModle() override;

    // The record pointer and the list types the UI passes and receives.
    static void registerMetaTypes();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The listed entry of file, with its stored state; otherwise, when the
    // file plays, its record (shared with the other list when that has it)
    // added; null when it does not play.
    Q_INVOKABLE VPMediaInfo *addMedia(const QUrl &file);
    // As addMedia, for a file the caller has just found to play: it is not
    // opened again.
    VPMediaInfo *addPlayableMedia(const QUrl &file);
    // Shares mediaInfo, or answers the entry of the same file, as it is.
    // A full list gives its last entry up for it.
    Q_INVOKABLE VPMediaInfo *addMediaInfo(VPMediaInfo *mediaInfo);
    // The media files directly inside folder, by name; returns the first added.
    Q_INVOKABLE VPMediaInfo *addFolder(const QUrl &folder);
    // The media files among files, in order; returns the first added.
    Q_INVOKABLE VPMediaInfo *addFiles(const QList<QUrl> &files);
    // Takes one entry out; the current index stays as it is (the UI moves it).
    Q_INVOKABLE bool deleteAtIndex(int index);
    // Takes exactly these entries out (indexes outside the list are
    // ignored); false when none was listed. The current entry stays current
    // at its new index; when it was taken out, the first remaining entry
    // that followed it becomes current (-1 when none). undoRemove() puts
    // them back.
    Q_INVOKABLE bool deleteAtIndexes(const QList<int> &indexes);
    // Every entry, as deleteAtIndexes does (undoable).
    Q_INVOKABLE bool removeAll();
    // Puts the entries of the last deleteAtIndexes() or removeAll() back in
    // their places (entries listed again meanwhile stay where they are);
    // the current entry stays current. Returns how many came back.
    Q_INVOKABLE int undoRemove();
    Q_INVOKABLE int undoableCount() const { return static_cast<int>(m_removed.size()); }
    // Lets go of every entry, not undoable.
    Q_INVOKABLE void clear();
    Q_INVOKABLE QList<VPMediaInfo *> medias() const;
    Q_INVOKABLE int mediasCount() const;
    Q_INVOKABLE VPMediaInfo *mediaAtIndex(int index) const;
    // Index of the entry of mediaInfo's file, -1 when none.
    Q_INVOKABLE int indexOfMedia(VPMediaInfo *mediaInfo) const;
    Q_INVOKABLE void mediaToFront(int index);
    Q_INVOKABLE void mediaToFront(VPMediaInfo *mediaInfo);
    // Not checked and not adjusted when entries move: the UI keeps it right.
    Q_INVOKABLE void setCurrentIndex(int index);
    Q_INVOKABLE void setCurrentMedia(VPMediaInfo *mediaInfo);
    Q_INVOKABLE VPMediaInfo *currentMedia() const;
    Q_INVOKABLE int currentIndex() const;
    Q_INVOKABLE virtual bool serialize();
    virtual bool deserialize();

    VPRowSelection *selection() { return &m_selection; }

signals:
    // The list, its order, its current entry or an entry's stored fields
    // changed: what serialize() writes is no longer what is stored. Not a
    // view notification (the UI still reloads its views itself).
    void contentChanged();

protected:
    virtual QString settingsKey() const = 0;
    virtual int capacity() const = 0;

    bool isValidIndex(int index) const { return index >= 0 && index < mediasCount(); }

    int indexOfKey(const QString &key) const;

private:
    // Whether a demuxer source opens the local file of url.
    static bool isPlayable(const QUrl &url);
    // addMedia for a file whose suffix names a video or audio type.
    VPMediaInfo *addMediaFile(const QString &path);
    // Lists the record a stored element describes; false when it is not one.
    bool listStored(const QVariant &element, int format);
    // The record listed at a valid row.
    VPMediaInfo *entryAt(int row) const { return m_medias[static_cast<size_t>(row)].get(); }
    // Takes the entry at a valid row out of the list, with the list's reference.
    ZTRef<VPMediaInfo> takeAt(int row);
    // The row of exactly this record; -1 when it is not listed.
    int rowOf(const VPMediaInfo *record) const;
    // Drops the list's reference on an entry that has just left the list.
    void letGo(ZTRef<VPMediaInfo> record);
    void releaseRecords();

    // GUI thread only.
    // One reference on each listed record.
    std::vector<ZTRef<VPMediaInfo>> m_medias;
    int m_currentIndex = 0;
    VPRowSelection m_selection;
    // The entries the last removal took out, with their rows, ascending.
    std::vector<std::pair<int, ZTRef<VPMediaInfo>>> m_removed;
};
