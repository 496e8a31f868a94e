#include "VPMediaRecords.h"

#include "VPMediaInfo.h"
#include "ZTRef.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Records are made, shared and released on the UI thread; the lock only
// keeps the table whole should a record ever end elsewhere.
QMutex &tableLock()
{
    static QMutex lock;
    return lock;
}

QHash<QString, VPMediaInfo *> &table()
{
    static QHash<QString, VPMediaInfo *> records;
    return records;
}

QString cleanAbsolutePath(const QUrl &url)
{
    return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
}

} // namespace

QString VPMediaRecords::keyOf(const QUrl &url)
{
    if (!url.isLocalFile())
        return QString();
    const QString absolute = cleanAbsolutePath(url);
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    return canonical.isEmpty() ? absolute : canonical;
}

VPMediaInfo *VPMediaRecords::acquire(const QUrl &url, QObject *parent, bool *created)
{
    if (VPMediaInfo *living = find(keyOf(url))) {
        if (created)
            *created = false;
        // A reference of its own for the caller.
        return ZTRef<VPMediaInfo>::share(living).take();
    }
    if (created)
        *created = true;
    // The path as the user named it (a link keeps its own name), tidied.
    return new VPMediaInfo(url.isLocalFile() ? QUrl::fromLocalFile(cleanAbsolutePath(url)) : url, parent);
}

VPMediaInfo *VPMediaRecords::find(const QString &key)
{
    if (key.isEmpty())
        return nullptr;
    QMutexLocker locker(&tableLock());
    return table().value(key, nullptr);
}

void VPMediaRecords::enrol(VPMediaInfo *record)
{
    const QString key = record->key();
    if (key.isEmpty())
        return;
    QMutexLocker locker(&tableLock());
    if (!table().contains(key))
        table().insert(key, record);
}

void VPMediaRecords::leave(VPMediaInfo *record)
{
    const QString key = record->key();
    QMutexLocker locker(&tableLock());
    const auto found = table().constFind(key);
    if (found != table().cend() && found.value() == record)
        table().erase(found);
}
