#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>

// The settings store and the program's folders, for the UI (singleton
// "Settings") and the application. Everything is process-wide; instances
// hold nothing.
class VPSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The one settings store of the process. Created on first use so that
    // it sees the HOME/XDG folders of the environment at that moment.
    static QSettings &settings();

    Q_INVOKABLE static QString convertSavePath();
    Q_INVOKABLE static void setConvertSavePath(const QString &path);
    // Created when it is not there, so that it can be shown at once.
    Q_INVOKABLE static QString snapshotPath();
    Q_INVOKABLE static void setSanapshotPath(const QString &path);

    // The folder the last file was chosen from, as a local-file URL (the
    // home folder before any); the file dialogs start there.
    Q_INVOKABLE static QUrl lastFolder();
    Q_INVOKABLE static void setLastFolder(const QString &path);

    Q_INVOKABLE static QString exePath();
    // HTML logs and crash dumps.
    Q_INVOKABLE static QString logPath();
    // This user's text logs (standard output and error of each run), in the
    // user's state folder: $XDG_STATE_HOME or ~/.local/state, then
    // "Tavrel/Tavrel Video Player/log/". Created for the user alone.
    Q_INVOKABLE static QString textLogPath();
    Q_INVOKABLE static QString subtitlePath();
    Q_INVOKABLE static QString subtitleRelativePath();

    Q_INVOKABLE static double maxVolume();
    Q_INVOKABLE static double forwardSeconds();
    Q_INVOKABLE static double backwardSeconds();

    Q_INVOKABLE static QString deviceID();
    Q_INVOKABLE static void setDeviceID(const QString &id);
    Q_INVOKABLE static int runtimes();
    Q_INVOKABLE static void setRuntimes(int times);

    // The folder `name` beside the executable in `exeFolder`, created, when
    // that folder is the user's own build or unpacked copy: not installed,
    // owned by the user and writable. Otherwise (an installed program, a
    // folder of another user or of the system, an unknown executable folder)
    // the same folder under `userBase` (the per-user data folder when
    // empty), created for the user alone. Both paths end with a separator.
    static QString folderBesideExecutable(const QString &exeFolder, const QString &name,
                                          const QString &userBase = QString());
    // Whether exeFolder is the program folder of an installed layout: the
    // installed data folder "../share/tavrel-video-player" lies beside it.
    static bool isInstalledLayout(const QString &exeFolder);
    // Per-user data and cache folders of the program; they need no
    // application object. Both end with a separator.
    static QString userDataPath();
    static QString userCachePath();
    // The user's state folder by the XDG rules: $XDG_STATE_HOME when it is
    // an absolute path, else ~/.local/state.
    static QString userStateHome();
    // Creates the missing folders of `path` readable by the user alone.
    // False when the path is not a folder of this user afterwards (for
    // example a symbolic link or another user's folder in its place).
    static bool makePrivateFolder(const QString &path);
};
