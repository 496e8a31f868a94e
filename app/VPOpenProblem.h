#pragma once

#include <QObject>
#include <QString>

class QMessageBox;

// Why a file the user asked to open cannot be played, in words a person
// understands, and the message box that says so. The box does not block:
// what was playing goes on while it shows.
class VPOpenProblem {
public:
    enum Kind { None, Missing, NotAFile, Unreadable, NotMedia, NoStream };

    // Looks at the file: existence, permission, then FFmpeg's container
    // reader and the decoders, as the player opens it.
    static Kind check(const QString &path);
    // The reason as a sentence; empty for None.
    static QString reason(Kind kind);
    // "Cannot Play File".
    static QString title();
    // The first line of the box: names the file.
    static QString text(const QString &path);
    // Shows the box for path (nothing for None) and returns it; it deletes
    // itself when closed and never keeps the program running on its own.
    static QMessageBox *show(const QString &path, Kind kind);
};
