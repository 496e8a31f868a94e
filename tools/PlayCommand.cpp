#include "CountingPlayerSource.h"
#include "MediaCommandSupport.h"
#include "PlayMonitor.h"
#include "PlayVideoOutput.h"
#include "ToolCommand.h"
#include "VPMedia.h"
#include "VPMediaInfo.h"

#include "ZTRef.h"
#include "ZTVideoPlayerControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <functional>

namespace {
const char PlayUsage[] = "play FILE [--seconds S] [--seek US] [--volume V]";
// A source that never shows its picture would otherwise hold the command.
const int PictureWaitMs = 30000;

struct PlayOptions {
    QString path;
    double seconds = -1; // negative: to the end
    int64_t seekUs = -1; // negative: from the start
    float volume = 1.0f;
};

bool parseOptions(const QStringList &arguments, PlayOptions *options)
{
    const bool parsed = parseFileAndOptions(arguments, &options->path, [&](const QString &name, const QString &value) {
        bool ok = false;
        if (name == QLatin1String("--seconds"))
            options->seconds = value.toDouble(&ok);
        else if (name == QLatin1String("--seek"))
            options->seekUs = value.toLongLong(&ok);
        else if (name == QLatin1String("--volume"))
            options->volume = value.toFloat(&ok);
        return ok;
    });
    return parsed && std::isfinite(options->seconds) && std::isfinite(options->volume) && options->volume >= 0;
}

// Waits until the output has more than `before` pictures; false when none
// will come (giveUp holds) or none came in time.
bool waitForPicture(const PlayVideoOutput &pictures, int before, const std::function<bool()> &giveUp)
{
    QElapsedTimer guard;
    guard.start();
    while (pictures.pictureCount() <= before) {
        if (giveUp() || guard.elapsed() > PictureWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Waits until the media ended or the time is up, whichever comes first.
void runFor(double seconds, PlayMonitor *monitor)
{
    QEventLoop loop;
    QObject::connect(monitor, &PlayMonitor::ended, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (seconds >= 0)
        QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    if (monitor->endReports() == 0)
        loop.exec();
}

// "play FILE": plays the file headless through the media item and the player
// (real audio output, counting video output) and reports how it went.
int runPlay(const QStringList &arguments)
{
    PlayOptions options;
    if (!parseOptions(arguments, &options))
        return printCommandUsage(PlayUsage);
    MediaCommandOutput output;
    VPMediaInfo info(QUrl::fromLocalFile(QFileInfo(options.path).absoluteFilePath()));
    auto media = ZTRef<VPMedia>::adopt(new VPMedia(&info));
    CountingPlayerSource source(media.get());
    PlayMonitor monitor(&source);
    auto player = ZTRef<ZTVideoPlayerControl>::adopt(new ZTVideoPlayerControl);
    PlayVideoOutput pictures(player.get(), &source);
    player->setDelegate(&monitor);
    player->setVolume(options.volume);
    player->setDataSource(&source);
    // Playing starts from the picture on show: the first one, or the one at
    // the seek target.
    bool pictureShown = source.hasVideo() && waitForPicture(pictures, 0, [] { return false; });
    if (options.seekUs >= 0) {
        const int before = pictures.pictureCount();
        player->seek(options.seekUs);
        if (pictureShown)
            pictureShown = waitForPicture(pictures, before, [&] { return source.refusedSeeks() > 0; });
    }
    const int64_t firstPicture = pictureShown ? pictures.lastPictureUs() : -1;
    pictures.startMeasuring();
    player->play();

    runFor(options.seconds, &monitor);

    player->pause();
    const int64_t position = player->position();
    // Unloading stops every pull from the media before it goes away; no
    // picture follows it. The pictures still queued for the output are taken
    // while the player they ask for the clock still exists, and the last
    // (empty) emissions once its worker has ended.
    player->setDataSource(nullptr);
    QCoreApplication::sendPostedEvents();
    player.reset();
    QCoreApplication::sendPostedEvents();

    QJsonObject &object = output.object();
    object.insert("presented", pictures.pictureCount());
    object.insert("dropped", monitor.droppedPictures());
    object.insert("end_reports", monitor.endReports());
    object.insert("position_us", static_cast<qint64>(position));
    object.insert("first_picture_us", jsonTime(firstPicture, firstPicture >= 0));
    object.insert("max_late_us", static_cast<qint64>(pictures.largestGapUs()));
    return output.finish(media->isOpen() ? 0 : 1);
}

const ToolCommand playCommand("play", PlayUsage, runPlay);
}
