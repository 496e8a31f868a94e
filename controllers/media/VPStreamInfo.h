#pragma once

#include <QAbstractListModel>
#include <QStringList>

// A list of stream names (audio tracks; a file's own subtitle tracks followed
// by the loaded subtitle files) with a current index, for the audio and
// subtitle menus. The owner replaces the entries directly
// without change notifications; the UI re-reads the model whenever it shows a
// menu built from it.
class VPStreamInfo : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1, FileNameRole, IndexRole, CurrentRole, LabelRole };

    explicit VPStreamInfo(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QStringList entries() const { return m_entries; }
    void setEntries(const QStringList &entries) { m_entries = entries; }
    void appendEntry(const QString &entry) { m_entries.append(entry); }
    int current() const { return m_current; }
    void setCurrent(int current) { m_current = current; }
    // The first trackCount entries are track names, the rest file paths;
    // the "label" role shows a track's name and a file's name.
    int trackCount() const { return m_trackCount; }
    void setTrackCount(int count) { m_trackCount = count; }

private:
    // GUI thread only.
    QStringList m_entries;
    int m_current = 0;
    int m_trackCount = 0;
};
