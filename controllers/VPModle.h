#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUrl>

class VPMediaInfo;

// An ordered list of media records that persists in the settings store: the
// base of the playlist and the recent-files list. The list holds one
// reference on each record. Files are probed before they are added. The
// model never sends change notifications; the UI rebuilds its views after
// each change it makes.
class VPModle : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1, UrlRole, InfoRole, IndexRole, IsExistRole };

    explicit VPModle(QObject *parent = nullptr);
    ~VPModle() override;

    // The record pointer and the list types the UI passes and receives.
    static void registerMetaTypes();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new record for file when it plays; the listed entry when the file is
    // listed already (its stored state reset); null when it does not play.
    Q_INVOKABLE VPMediaInfo *addMedia(const QUrl &file);
    // Shares mediaInfo, or copies its fields into the entry of the same url.
    // A full list gives its last entry up for it.
    Q_INVOKABLE VPMediaInfo *addMediaInfo(VPMediaInfo *mediaInfo);
    // The media files directly inside folder, by name; returns the first added.
    Q_INVOKABLE VPMediaInfo *addFolder(const QUrl &folder);
    // The media files among files, in order; returns the first added.
    Q_INVOKABLE VPMediaInfo *addFiles(const QList<QUrl> &files);
    Q_INVOKABLE bool deleteAtIndex(int index);
    Q_INVOKABLE bool deleteAtIndexes(const QList<int> &indexes);
    Q_INVOKABLE void clear();
    Q_INVOKABLE QList<VPMediaInfo *> medias() const;
    Q_INVOKABLE int mediasCount() const;
    Q_INVOKABLE VPMediaInfo *mediaAtIndex(int index) const;
    // Index of the first entry with the url of mediaInfo, -1 when none.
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

signals:
    // The list, its order, its current entry or an entry's stored fields
    // changed: what serialize() writes is no longer what is stored. Not a
    // view notification (the UI still reloads its views itself).
    void contentChanged();

protected:
    virtual QString settingsKey() const = 0;
    virtual int capacity() const = 0;

    bool isValidIndex(int index) const { return index >= 0 && index < m_medias.size(); }

private:
    // Whether a demuxer source opens the local file of url.
    static bool isPlayable(const QUrl &url);
    // addMedia for a file whose suffix names a video or audio type.
    VPMediaInfo *addMediaFile(const QString &path);
    VPMediaInfo *recordFromStore(const QVariant &element);
    void releaseRecords();

    QList<VPMediaInfo *> m_medias;
    int m_currentIndex = 0;
};
