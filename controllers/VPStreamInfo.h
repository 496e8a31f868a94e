#pragma once

#include <QAbstractListModel>
#include <QStringList>

// A list of stream names (audio tracks, subtitle files) with a current index,
// for the audio and subtitle menus. The owner replaces the entries directly
// without change notifications; the UI re-reads the model whenever it shows a
// menu built from it.
class VPStreamInfo : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1, FileNameRole, IndexRole, CurrentRole };

    explicit VPStreamInfo(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QStringList entries() const { return m_entries; }
    void setEntries(const QStringList &entries) { m_entries = entries; }
    void appendEntry(const QString &entry) { m_entries.append(entry); }
    int current() const { return m_current; }
    void setCurrent(int current) { m_current = current; }

private:
    QStringList m_entries;
    int m_current = 0;
};
