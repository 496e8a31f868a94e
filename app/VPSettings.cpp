#include "VPSettings.h"

#include "TavrelBuildConfig.h"
#include "VPDefine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSavePathKey = QStringLiteral("videoplayer-savepath");
const QString kSnapshotPathKey = QStringLiteral("videoplayer-snapshotpath");
const QString kDeviceIdKey = QStringLiteral("device_id");
const QString kLastFolderKey = QStringLiteral("VideoPlayerKey-lastfolder");

QString runTimesKey()
{
    return QStringLiteral("run_times(%1)").arg(VPDefine::version());
}

QString videosFolder()
{
    return QDir::homePath() + QStringLiteral("/Videos/") + VPDefine::productName();
}

QString createdFolder(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

// A folder the user chose; written through at once. An empty one is ignored.
void storeFolder(const QString &key, const QString &path)
{
    if (path.isEmpty())
        return;
    VPSettings::settings().setValue(key, path);
    VPSettings::settings().sync();
}

// A folder this user owns: a program folder of the system or of another user
// is never written to.
bool isUsersOwnFolder(const QString &folder)
{
    struct stat status {};
    return !folder.isEmpty() && stat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == geteuid();
}

} // namespace

QSettings &VPSettings::settings()
{
    static QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(TAVREL_ORGANIZATION_ID),
                           QStringLiteral("videoplayer"));
    return store;
}

QString VPSettings::convertSavePath()
{
    const QString stored = settings().value(kSavePathKey).toString();
    return createdFolder(stored.isEmpty() ? videosFolder() : stored);
}

void VPSettings::setConvertSavePath(const QString &path)
{
    storeFolder(kSavePathKey, path);
}

QString VPSettings::snapshotPath()
{
    // A folder the user chose wins over the default one.
    const QString stored = settings().value(kSnapshotPathKey).toString();
    return createdFolder(stored.isEmpty() ? videosFolder() + QStringLiteral("/Snapshot") : stored);
}

void VPSettings::setSanapshotPath(const QString &path)
{
    storeFolder(kSnapshotPathKey, path);
}

QUrl VPSettings::lastFolder()
{
    const QString stored = settings().value(kLastFolderKey).toString();
    // A folder that went away leaves the dialogs where the user lives.
    return QUrl::fromLocalFile(!stored.isEmpty() && QFileInfo(stored).isDir() ? stored : QDir::homePath());
}

void VPSettings::setLastFolder(const QString &path)
{
    storeFolder(kLastFolderKey, path);
}

QString VPSettings::exePath()
{
    // Read from the kernel, not from the application object: the logging
    // and crash handler set-up run before that exists.
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return QString();
    const QString program = QString::fromLocal8Bit(buffer, int(length));
    return program.left(program.lastIndexOf(QLatin1Char('/')) + 1);
}

QString VPSettings::logPath()
{
    return folderBesideExecutable(exePath(), QStringLiteral("log"));
}

QString VPSettings::textLogPath()
{
    const QString folder = userStateHome() + QLatin1Char('/') + VPDefine::organization() + QLatin1Char('/')
                           + VPDefine::productName() + QStringLiteral("/log/");
    makePrivateFolder(folder);
    return folder;
}

QString VPSettings::subtitlePath()
{
    // Copies of files the user has elsewhere: a cache.
    return folderBesideExecutable(exePath(), QStringLiteral("subtitles"), userCachePath());
}

QString VPSettings::subtitleRelativePath()
{
    return QStringLiteral("./subtitles/");
}

double VPSettings::maxVolume()
{
    return 1.5;
}
double VPSettings::forwardSeconds()
{
    return 10.0;
}
double VPSettings::backwardSeconds()
{
    return 10.0;
}

QString VPSettings::deviceID()
{
    return settings().value(kDeviceIdKey).toString();
}

void VPSettings::setDeviceID(const QString &id)
{
    settings().setValue(kDeviceIdKey, id);
}

int VPSettings::runtimes()
{
    return settings().value(runTimesKey(), 0).toInt();
}

void VPSettings::setRuntimes(int times)
{
    settings().setValue(runTimesKey(), times);
}

QString VPSettings::folderBesideExecutable(const QString &exeFolder, const QString &name, const QString &userBase)
{
    if (isUsersOwnFolder(exeFolder) && !isInstalledLayout(exeFolder)) {
        const QString beside = exeFolder + name + QLatin1Char('/');
        if (QDir().mkpath(beside) && QFileInfo(beside).isWritable())
            return beside;
    }
    const QString folder = (userBase.isEmpty() ? userDataPath() : userBase) + name + QLatin1Char('/');
    makePrivateFolder(folder);
    return folder;
}

bool VPSettings::isInstalledLayout(const QString &exeFolder)
{
    return !exeFolder.isEmpty() && QFileInfo(exeFolder + QStringLiteral("../share/tavrel-video-player")).isDir();
}

bool VPSettings::makePrivateFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // Each missing folder is made for the user alone; folders that exist
    // (the home, ~/.local) are left as the user has them.
    qsizetype from = 1;
    while (from > 0 && from <= absolute.size()) {
        const qsizetype slash = absolute.indexOf(QLatin1Char('/'), from);
        const QString part = slash < 0 ? absolute : absolute.left(slash);
        if (mkdir(QFile::encodeName(part).constData(), 0700) != 0 && errno != EEXIST)
            return false;
        from = slash < 0 ? -1 : slash + 1;
    }
    struct stat status {};
    return lstat(QFile::encodeName(absolute).constData(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == geteuid();
}

QString VPSettings::userDataPath()
{
    // What AppDataLocation gives once the application names are set; built
    // by hand because the log folder is needed before that.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
           + VPDefine::organization() + QLatin1Char('/') + VPDefine::productName() + QLatin1Char('/');
}

QString VPSettings::userCachePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/')
           + VPDefine::organization() + QLatin1Char('/') + VPDefine::productName() + QLatin1Char('/');
}

QString VPSettings::userStateHome()
{
    // Qt 6.4 knows no state location; the XDG rule: a relative value is
    // invalid and ignored.
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/state");
}
