#include "MediaCommandSupport.h"
#include "ToolCommand.h"
#include "ZTCountingVideoOutput.h"
#include "ZTDemuxerPlayerSource.h"
#include "ZTVideoPlayerControl.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace {
const char SnapshotUsage[] = "snapshot FILE OUT [--at US]";
// A source that never delivers a picture would otherwise hold the command.
const int PresentationWaitMs = 60000;

// A player over a file with one headless output, moved picture by picture.
class SnapshotSession {
public:
    explicit SnapshotSession(ZTDemuxerPlayerSource *source)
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
        if (m_player->seek(target) != 0 ||
            !waitForPresentation(before, [&] { return m_source->refusedSeeks() > refusedBefore; }))
            return false;
        int64_t time = 0;
        while (shownTime(&time) && time < target) {
            *last = time;
            const int count = presentationCount();
            m_player->step();
            if (!waitForPresentation(count))
                return false;
        }
        if (shownTime(&time))
            *last = time;
        return true;
    }

    int presentationCount() const { return m_screen.pictureCount() + m_screen.clearCount(); }

    // Waits for the next presentation, or until nothing will come.
    bool waitForPresentation(int before, const std::function<bool()> &nothingComes = [] { return false; })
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

    ZTDemuxerPlayerSource *m_source;
    ZTVideoPlayerControl *m_player;
    ZTCountingVideoOutput m_screen;
    bool m_loaded = false;
    bool m_lastWasClear = false;
};

// "snapshot FILE OUT [--at US]": loads FILE into a player, shows the picture
// at US (the first one without --at) and saves it as OUT through the player's
// snapshot routine. "result" is that routine's code: 0 written, 1 writing
// failed, -1 no picture.
int runSnapshot(const QStringList &arguments)
{
    bool at = false;
    qint64 target = 0;
    if (arguments.size() == 4 && arguments.at(2) == QLatin1String("--at"))
        target = arguments.at(3).toLongLong(&at);
    if (arguments.size() != 2 && !(at && target >= 0))
        return printCommandUsage(SnapshotUsage);

    MediaCommandOutput output;
    QJsonObject &object = output.object();
    // Pictures only: a snapshot needs no sound device.
    ZTDemuxerPlayerSource source(arguments.at(0).toUtf8().toStdString(), false);
    object.insert("open", source.isOpen() ? 0 : -1);
    int result = -1;
    if (source.isOpen() && source.hasVideo()) {
        SnapshotSession session(&source);
        const bool shown = session.loaded() && (!at || session.showAt(target));
        int64_t time = 0;
        const bool timeKnown = shown && session.shownTime(&time);
        object.insert("picture_us", jsonTime(time, timeKnown));
        if (shown)
            result = session.player()->saveSnapshot(arguments.at(1).toUtf8().constData());
    }
    object.insert("result", result);
    return output.finish(result == 0 ? 0 : 1);
}

const ToolCommand snapshotCommand("snapshot", SnapshotUsage, runSnapshot);
}
