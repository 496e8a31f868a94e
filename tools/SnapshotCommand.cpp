#include "CountingPlayerSource.h"
#include "MediaCommandSupport.h"
#include "ToolCommand.h"
#include "VPMedia.h"
#include "VPMediaInfo.h"
#include "VPSubtitleEncoding.h"
#include "ZTCountingVideoOutput.h"
#include "ZTRef.h"
#include "ZTVideoPlayerControl.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <functional>

namespace {
const char SnapshotUsage[] = "snapshot FILE OUT [--at US] [--subtitle N | --subtitle-file PATH]";
// The tool waits for a bitmap subtitle's scan as long as it takes, so that
// the picture shows what the window shows once the scan has caught up.
const int SubtitleWaitMs = 60000;
// A source that never delivers a picture would otherwise hold the command.
const int PresentationWaitMs = 60000;

// A player over a file with one headless output, moved picture by picture.
class SnapshotSession {
public:
    explicit SnapshotSession(CountingPlayerSource *source)
        : m_source(source), m_player(new ZTVideoPlayerControl), m_screen(m_player)
    {
        m_player->setDataSource(source);
        m_loaded = waitForPresentation(0);
    }
    ~SnapshotSession() { m_player->release(); }

    bool loaded() const { return m_loaded; }
    ZTVideoPlayerControl *player() const { return m_player; }
    // The time of the picture on show; false when none is.
    bool shownTime(int64_t *time) const
    {
        if (m_lastWasClear || m_screen.pictureCount() == 0)
            return false;
        *time = m_screen.presentations().back().frameTimeUs;
        return true;
    }

    // Shows the first picture at or after target, or the last picture when
    // the video ends before target.
    bool showAt(int64_t target)
    {
        // The player stops at a place at or past the end and goes back to
        // the start; the last moment before the end has the last picture.
        const int64_t length = m_source->videoDuration();
        if (length > 0 && target >= length)
            target = length - 1;
        int64_t last = 0;
        if (!advanceTo(target, &last))
            return false;
        if (!m_lastWasClear)
            return true;
        // Stepping past the end cleared the picture: go back to the last one.
        return advanceTo(last, &last) && !m_lastWasClear;
    }

private:
    // Seeks, then steps while the picture on show is before target. last is
    // the time of the latest picture seen. Where the file cannot seek, the
    // steps start from the picture on show.
    bool advanceTo(int64_t target, int64_t *last)
    {
        const int before = presentationCount();
        const int refusedBefore = m_source->refusedSeeks();
        if (m_player->seek(target) != 0
            || !waitForPresentation(before, [&] { return m_source->refusedSeeks() > refusedBefore; }))
            return false;
        int64_t time = 0;
        while (shownTime(&time) && time < target) {
            *last = time;
            const int count = presentationCount();
            const int endsBefore = m_source->videoEnds();
            m_player->step();
            bool ended = false;
            if (!waitForPresentation(count, [&] { return ended = m_source->videoEnds() > endsBefore; }))
                return false;
            // The video ended before target: its last picture stays on show.
            if (ended)
                break;
        }
        if (shownTime(&time))
            *last = time;
        return true;
    }

    int presentationCount() const { return m_screen.pictureCount() + m_screen.clearCount(); }

    // Waits for the next presentation, or until nothing will come.
    bool waitForPresentation(
        int before, const std::function<bool()> &nothingComes = [] { return false; })
    {
        const int clearsBefore = m_screen.clearCount();
        QElapsedTimer guard;
        guard.start();
        while (presentationCount() <= before) {
            if (nothingComes())
                return true;
            if (guard.elapsed() > PresentationWaitMs)
                return false;
            QThread::msleep(1);
        }
        m_lastWasClear = m_screen.clearCount() > clearsBefore;
        return true;
    }

    CountingPlayerSource *m_source;
    ZTVideoPlayerControl *m_player;
    ZTCountingVideoOutput m_screen;
    bool m_loaded = false;
    bool m_lastWasClear = false;
};

struct SnapshotOptions {
    QString file;
    QString out;
    bool at = false;
    qint64 target = 0;
    // The file's own track N, or a subtitle file; neither: none.
    int track = -1;
    QString subtitleFile;
};

bool parseOptions(const QStringList &arguments, SnapshotOptions *options)
{
    if (arguments.size() < 2)
        return false;
    options->file = arguments.at(0);
    options->out = arguments.at(1);
    for (int i = 2; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size())
            return false;
        const QString &name = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        bool number = true;
        if (name == QLatin1String("--at") && !options->at) {
            options->target = value.toLongLong(&number);
            options->at = true;
            if (!number || options->target < 0)
                return false;
        } else if (name == QLatin1String("--subtitle") && options->track < 0 && options->subtitleFile.isEmpty()) {
            options->track = value.toInt(&number);
            if (!number || options->track < 0)
                return false;
        } else if (name == QLatin1String("--subtitle-file") && options->track < 0 && options->subtitleFile.isEmpty()
                   && !value.isEmpty()) {
            options->subtitleFile = value;
        } else {
            return false;
        }
    }
    return true;
}

// A subtitle file goes through the same conversion to UTF-8 as one the
// window loads, in a folder of the command's own instead of the cache.
QString convertedSubtitle(const QString &path, const QTemporaryDir &folder)
{
    const QString copy = folder.filePath(QFileInfo(path).fileName());
    if (!QFile::copy(path, copy))
        return QString();
    return VPSubtitleEncoding::convert(copy);
}

// Chooses the subtitle the options name; false when the media has no such
// track or the file cannot be drawn. A subtitle file's text is kept in
// folder, which must outlive the pictures.
bool chooseSubtitle(VPMedia *media, const SnapshotOptions &options, const QTemporaryDir &folder, QJsonObject &object)
{
    if (options.track >= 0) {
        if (options.track >= media->embeddedSubtitleCount())
            return false;
        media->setSubtitleIndex(options.track);
        const ZTSubtitleTrack &track = media->subtitleTracks()[static_cast<size_t>(options.track)];
        object.insert("subtitle", QJsonObject{{"track", options.track},
                                              {"name", media->subtitleTrackNames().at(options.track)},
                                              {"kind", track.bitmap ? "bitmap" : "text"}});
        return true;
    }
    if (options.subtitleFile.isEmpty())
        return true;
    const QString converted = folder.isValid() ? convertedSubtitle(options.subtitleFile, folder) : QString();
    const int index = converted.isEmpty() ? -1 : media->addExternalSubtitle(converted);
    if (index < 0)
        return false;
    media->setSubtitleIndex(index);
    object.insert("subtitle", QJsonObject{{"file", options.subtitleFile},
                                          {"encoding", VPSubtitleEncoding::usedEncoding(converted)},
                                          {"kind", "text"}});
    return true;
}

// "snapshot FILE OUT [--at US] [--subtitle N | --subtitle-file PATH]": loads
// FILE into a player through the media item, as the window does, with the
// subtitle chosen (the file's own track N, counted from 0, or a subtitle
// file), shows the picture at US (the first one without --at) and saves it
// as OUT through the player's snapshot routine. "result" is that routine's
// code: 0 written, 1 writing failed, -1 no picture or no such subtitle.
int runSnapshot(const QStringList &arguments)
{
    SnapshotOptions options;
    if (!parseOptions(arguments, &options))
        return printCommandUsage(SnapshotUsage);

    MediaCommandOutput output;
    QJsonObject &object = output.object();
    VPMediaInfo info(QUrl::fromLocalFile(QFileInfo(options.file).absoluteFilePath()));
    auto media = ZTRef<VPMedia>::adopt(new VPMedia(&info));
    media->setSubtitleWaitMs(SubtitleWaitMs);
    // Pictures only: a snapshot needs no sound device.
    CountingPlayerSource source(media.get(), false);
    object.insert("open", media->isOpen() ? 0 : -1);
    int result = -1;
    // The renderer reads a subtitle file when the first picture is drawn.
    QTemporaryDir subtitleFolder;
    const bool subtitleChosen = media->isOpen() && chooseSubtitle(media.get(), options, subtitleFolder, object);
    if (media->isOpen() && !subtitleChosen)
        object.insert("subtitle", QJsonValue::Null);
    if (subtitleChosen && source.hasVideo()) {
        SnapshotSession session(&source);
        const bool shown = session.loaded() && (!options.at || session.showAt(options.target));
        int64_t time = 0;
        const bool timeKnown = shown && session.shownTime(&time);
        object.insert("picture_us", jsonTime(time, timeKnown));
        if (shown)
            result = session.player()->saveSnapshot(options.out.toUtf8().constData());
    }
    object.insert("result", result);
    return output.finish(result == 0 ? 0 : 1);
}

const ToolCommand snapshotCommand("snapshot", SnapshotUsage, runSnapshot);
}
