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
    Q_INVOKABLE static QString logPath();
    Q_INVOKABLE static QString tempPath();
    Q_INVOKABLE static QString subtitlePath();
    Q_INVOKABLE static QString subtitleRelativePath();

    Q_INVOKABLE static double maxVolume();
    Q_INVOKABLE static double forwardSeconds();
    Q_INVOKABLE static double backwardSeconds();

    Q_INVOKABLE static QString deviceID();
    Q_INVOKABLE static void setDeviceID(const QString &id);
    Q_INVOKABLE static int runtimes();
    Q_INVOKABLE static void setRuntimes(int times);

    // The folder `name` beside the executable in `exeFolder`, created; when
    // it cannot be made or written there (an installed program, or an
    // unknown executable folder) the same folder under the per-user
    // application data folder. Both paths end with a separator.
    static QString folderBesideExecutable(const QString &exeFolder, const QString &name);
    // Per-user data folder of the program; needs no application object.
    static QString userDataPath();
};
