#pragma once

#include <QString>
#include <QUrl>

class QObject;
class VPMediaInfo;

// One record per media file for the whole process: the playlist, the
// recent-files list and the player that ask for the same file get the same
// VPMediaInfo, so its position, ended flag and choices are one state
// wherever the file is chosen. A file is known by its canonical absolute
// local path; records enrol themselves when they are made and leave when
// they are destroyed, so the table never holds a dead record.
class VPMediaRecords {
public:
    // The identity of url's file: its canonical path (links resolved) when
    // it exists, else its absolute path with "." and ".." resolved; "" for
    // anything but a local file.
    static QString keyOf(const QUrl &url);
    // The record of url's file with a reference for the caller: the living
    // one, or a new one (parented to parent) when there is none. *created
    // tells which.
    static VPMediaInfo *acquire(const QUrl &url, QObject *parent, bool *created = nullptr);
    // The living record of the file with this key, borrowed; null when none.
    static VPMediaInfo *find(const QString &key);

    // Called by VPMediaInfo only: the first record of a file enrols, a
    // second one made for the same file by hand stays out of the table.
    static void enrol(VPMediaInfo *record);
    static void leave(VPMediaInfo *record);
};
