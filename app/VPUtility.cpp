#include "VPUtility.h"

#include "VPOpenProblem.h"
#include "VPSettings.h"
#include "VPSubtitleCache.h"
#include "VPSubtitleEncoding.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>

QString VPUtility::pathFromUrl(const QUrl &url)
{
    return url.toLocalFile();
}

QString VPUtility::fileNameFromUrl(const QUrl &url)
{
    return fileNameWithNoExt(url.toLocalFile());
}

void VPUtility::showFile(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void VPUtility::showFile(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

QString VPUtility::saveSubtitleFileToCache(const QUrl &file)
{
    const QString original = VPSubtitleCache().store(file.toLocalFile());
    if (original.isEmpty())
        return QString();
    // The renderer reads UTF-8; the original stays for another encoding
    // choice, and a choice made before holds.
    return VPSubtitleEncoding::convert(original,
                                       VPSubtitleEncoding::chosenEncoding(VPSubtitleEncoding::convertedPath(original)));
}

namespace {

const QStringList &videoExtensions()
{
    static const QStringList video = {"wmv",  "webm", "avi", "asf",  "rm",    "rmvb", "3gp",  "3g2",  "mpg",  "m2v",
                                      "mpeg", "mpa",  "dat", "mp4",  "ts",    "t2",   "m2t",  "mov",  "qt",   "m4v",
                                      "m2ts", "mts",  "flv", "f4v",  "mkv",   "dv",   "dif",  "dvr",  "xwmv", "amv",
                                      "mpv",  "nsv",  "au",  "mjpg", "mjpeg", "nut",  "h261", "h263", "h264", "yuv",
                                      "iso",  "divx", "mod", "tod",  "vro",   "dpg"};
    return video;
}

const QStringList &audioExtensions()
{
    static const QStringList audio = {"aac",  "m4a", "mp3", "ac3", "wma", "wav", "ogg", "aif", "aiff",
                                      "flac", "amr", "mka", "au",  "mp2", "ape", "m2a", "mpa"};
    return audio;
}

} // namespace

bool VPUtility::isVideo(const QString &ext)
{
    return videoExtensions().contains(ext.toLower());
}

bool VPUtility::isAudio(const QString &ext)
{
    return audioExtensions().contains(ext.toLower());
}

bool VPUtility::hasKeyboard(QWindow *window)
{
    return window && QGuiApplication::focusWindow() == window;
}

QString VPUtility::mediaNameFilter()
{
    // File names are matched as they are spelled: both cases are offered.
    QStringList patterns;
    for (const QStringList *table : {&videoExtensions(), &audioExtensions()}) {
        for (const QString &extension : *table) {
            for (const QString &spelling : {extension, extension.toUpper()}) {
                const QString pattern = QStringLiteral("*.") + spelling;
                if (!patterns.contains(pattern))
                    patterns.append(pattern);
            }
        }
    }
    return QStringLiteral("Media Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

bool VPUtility::isSubtitle(const QString &ext)
{
    return ext == QLatin1String("ass") || ext == QLatin1String("srt");
}

QString VPUtility::fileNameWithNoExt(const QString &fileName)
{
    // Only a dot inside the last path element starts an extension, and a
    // leading dot marks a hidden file, not an extension.
    const int nameStart = fileName.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > nameStart ? fileName.left(dot) : fileName;
}

bool VPUtility::hasGlobalMenuBar()
{
    // The same question Qt's platform theme asks before it makes a native
    // menu bar; without a session bus the answer is no.
    static const bool available = [] {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const QDBusConnectionInterface *registry = bus.interface();
        return registry && registry->isServiceRegistered(QStringLiteral("com.canonical.AppMenu.Registrar"));
    }();
    return available;
}

QString VPUtility::localPath(const QString &location)
{
    if (location.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(location);
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return location;
}

int VPUtility::openProblem(const QString &location)
{
    return VPOpenProblem::check(localPath(location));
}

void VPUtility::showOpenProblem(const QString &location, int kind)
{
    const QString path = localPath(location);
    VPOpenProblem::Kind problem = static_cast<VPOpenProblem::Kind>(kind);
    if (problem == VPOpenProblem::None)
        problem = VPOpenProblem::check(path);
    // Asked to tell of a failure that the file no longer shows: the reader
    // still could not use it.
    VPOpenProblem::show(path, problem == VPOpenProblem::None ? VPOpenProblem::NotMedia : problem);
}
