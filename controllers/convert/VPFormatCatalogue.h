#pragma once

#include <QString>

class ZTFormatDescriptionMgr;

// Where the preset catalogue "format.fcfg" is found and how it is loaded:
// a file of that name in the working directory wins, else the one shipped in
// the executable's folder, else the installed one in
// "../share/tavrel-video-player/" beside that folder.
class VPFormatCatalogue {
public:
    static const char *fileName() { return "format.fcfg"; }

    // executableFolder may end in a path separator or not.
    static QString path(const QString &executableFolder);
    // A new manager (the caller releases it); an empty tree when the file is
    // missing or unreadable.
    static ZTFormatDescriptionMgr *load(const QString &executableFolder);
};
