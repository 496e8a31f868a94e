/*
 * Serves the owner's stream names to list views through five roles. Rows come straight from the
 * entry list and the current index without notifications, so each read reflects the latest setter
 * call.
 */
#include "VPStreamInfo.h"

#include <QFileInfo>

VPStreamInfo::VPStreamInfo(QObject *parent) : QAbstractListModel(parent)
{
}

int VPStreamInfo::rowCount(const QModelIndex &parent) const
{
    // The model is flat: a valid parent asks for a child level, which has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant VPStreamInfo::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_entries.size())
        return QVariant();
    switch (role) {
    case NameRole:
        return m_entries.at(row);
    case FileNameRole:
        return QFileInfo(m_entries.at(row)).fileName();
    case IndexRole:
        return row;
    case CurrentRole:
        return row == m_current;
    case LabelRole:
        // Example with trackCount 2: rows 0 and 1 show their track names, while row 2
        // "/subs/a.srt" shows "a.srt".
        return row < m_trackCount ? m_entries.at(row) : QFileInfo(m_entries.at(row)).fileName();
    default:
        return 0;
    }
}

QHash<int, QByteArray> VPStreamInfo::roleNames() const
{
    return {{NameRole, "name"},
            {FileNameRole, "fileName"},
            {IndexRole, "index"},
            {CurrentRole, "current"},
            {LabelRole, "label"}};
}
