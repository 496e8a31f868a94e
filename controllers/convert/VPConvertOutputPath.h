#pragma once

#include <QString>

// Where a conversion writes: a bare base name inside the chosen folder, and
// a file name that no existing file has, so that a conversion never writes
// over its own source or any other file.
class VPConvertOutputPath {
public:
    // name without any folder part (a name must not point outside the
    // folder); fallback when nothing usable is left.
    static QString baseName(const QString &name, const QString &fallback);
    // folder/base.extension, or folder/base (n).extension with the first n
    // from 1 on whose file does not exist yet (a dangling link counts as a
    // file: writing through it would create its target elsewhere).
    static QString freePath(const QString &folder, const QString &base, const QString &extension);
};
