#pragma once

#include <QString>
#include <QStringList>

// The player's own copies of the subtitle files the user loaded, so that a
// file keeps its subtitles when the original moves. A copy is kept by its
// content: under a folder named by a hash of the file's bytes and name,
// with the file's own name (the menus show it). Two different files of the
// same name ("English.srt" of two films) are two copies; the same file
// loaded again is one.
class VPSubtitleCache {
public:
    // The cache folder; VPSettings::subtitlePath() when empty.
    explicit VPSubtitleCache(const QString &folder = QString());

    QString folder() const { return m_folder; }
    // Copies the local file into the cache, or finds its copy there; the
    // copy's absolute path, "" when the file cannot be read or copied.
    QString store(const QString &source) const;
    // Removes every cached file that no path of inUse needs (a path may be
    // relative to the program's folder, as earlier versions stored them),
    // and the folders left empty; the number of files removed. A path in
    // use keeps what goes with it: the original of a converted text, the
    // encoding choice beside it, the whole folder of a copy kept by content.
    int clean(const QStringList &inUse) const;

private:
    // Set at construction, then read-only.
    QString m_folder;
};
