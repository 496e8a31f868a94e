/*
 * Counts and releases the pictures a player emits for this output, and times each one against a
 * playback clock once measuring has started. addOutput(-1) supplies the index that takeFrame
 * filters on, and the queued connection runs takeFrame on this object's thread.
 */
#include "PlayVideoOutput.h"

#include "ZTRef.h"
#include "ZTVideoFrame.h"
#include "ZTVideoPlayerControl.h"
#include "ZTVideoPlayerDataSource.h"

#include <cstdlib>

PlayVideoOutput::PlayVideoOutput(ZTVideoPlayerControl *player, ZTVideoPlayerDataSource *source, QObject *parent)
    : QObject(parent), m_player(player), m_source(source), m_index(player->addOutput(-1))
{
    connect(player, &ZTVideoPlayerControl::gotFrame, this, &PlayVideoOutput::takeFrame, Qt::QueuedConnection);
}

int64_t PlayVideoOutput::clockUs(int64_t frameTimeUs)
{
    if (m_source->hasAudio() && m_player->audioOutput())
        return m_player->position();
    if (!m_wallClock.isValid()) {
        m_wallClock.start();
        // The clock is anchored at the first measured picture, whose gap is therefore 0; later
        // pictures are compared with that time plus the elapsed wall time.
        m_wallAnchorUs = frameTimeUs;
    }
    return m_wallAnchorUs + m_wallClock.nsecsElapsed() / 1000;
}

void PlayVideoOutput::takeFrame(const ZTVideoFrame *frame, int index)
{
    if (index != m_index || !frame)
        return;
    // The emission's reference is this output's.
    const auto held = ZTRef<ZTVideoFrame>::adopt(const_cast<ZTVideoFrame *>(frame));
    const int64_t time = held->presentationTime();
    if (m_measuring) {
        const int64_t gap = std::llabs(clockUs(time) - time);
        if (gap > m_largestGapUs)
            m_largestGapUs = gap;
    }
    m_lastPictureUs = time;
    ++m_pictures;
}
