#include "PlayMonitor.h"

#include "CountingPlayerSource.h"

PlayMonitor::PlayMonitor(CountingPlayerSource *source, QObject *parent) : QObject(parent), m_source(source)
{
}

int PlayMonitor::droppedPictures() const
{
    return m_fetchedWhenShown.load() - m_shown.load();
}

void PlayMonitor::onPlayEnded(ZTVideoPlayerControl *)
{
    m_endReports.fetch_add(1);
    emit ended();
}

int PlayMonitor::onVideoFrame(ZTVideoPlayerControl *, const ZTVideoFrame *, ZTVideoFrame **, int ordinal)
{
    // The worker presents a picture right after fetching it, so the fetch
    // count now covers exactly the pictures up to this one.
    if (ordinal == 0) {
        m_shown.fetch_add(1);
        m_fetchedWhenShown.store(m_source->picturesHandedOut());
    }
    return -1;
}
