/*
 * Registers as a player output and counts what the player sends to its index. Each gotFrame
 * emission is handled on the emitting thread and logged with its steady-clock arrival time. The
 * mutex lets other threads read the log and counts while it fills.
 */
#include "ZTCountingVideoOutput.h"

#include "ZTRef.h"
#include "ZTVideoFrame.h"
#include "ZTVideoPlayerControl.h"

#include <chrono>

ZTCountingVideoOutput::ZTCountingVideoOutput(ZTVideoPlayerControl *player, QObject *parent)
    : QObject(parent), m_index(player->addOutput(-1)), m_clearCount(0)
{
    // A direct connection runs takeFrame on the emitting thread, so arrival is measured at the
    // presentation itself, not after a queue.
    connect(player, &ZTVideoPlayerControl::gotFrame, this, &ZTCountingVideoOutput::takeFrame, Qt::DirectConnection);
}

int64_t ZTCountingVideoOutput::steadyNowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void ZTCountingVideoOutput::takeFrame(const ZTVideoFrame *frame, int index)
{
    // Every output sees every emission; those for other indices return before the reference is
    // adopted.
    if (index != m_index)
        return;
    // The emission's reference is ours.
    const auto held = ZTRef<ZTVideoFrame>::adopt(const_cast<ZTVideoFrame *>(frame));
    // The time is read before locking, so waiting on a reader does not delay the stamp.
    const int64_t arrival = steadyNowUs();
    std::lock_guard<std::mutex> guard(m_mutex);
    // A null frame is a request to clear: it is counted, not logged.
    if (!held) {
        ++m_clearCount;
        return;
    }
    m_presentations.push_back({held->presentationTime(), arrival});
}

int ZTCountingVideoOutput::pictureCount() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<int>(m_presentations.size());
}

int ZTCountingVideoOutput::clearCount() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_clearCount;
}

std::vector<ZTCountingVideoOutput::Presentation> ZTCountingVideoOutput::presentations() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_presentations;
}
