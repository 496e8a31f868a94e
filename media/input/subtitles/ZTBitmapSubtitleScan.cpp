/*
 * Runs a thread that opens its own file source on one subtitle stream, decodes every packet into
 * cues and files them, sorted by start time, under m_mutex. The reading thread records progress in
 * m_readUpTo and m_finished and wakes waiters on m_progress. cueAt waits on that, for a bounded
 * time, so a question about a moment the scan has not reached yet still gets a settled answer.
 * begin() starts the thread, and the destructor raises m_stop and joins it. Each way out of run()
 * passes through finish(), so waiters are woken once the scan ends.
 */
#include "ZTBitmapSubtitleScan.h"

#include "ZTBitmapSubtitleDecoder.h"
#include "ZTFileIOSource.h"
#include "ZTRef.h"

#include <algorithm>
#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
}

ZTBitmapSubtitleScan::ZTBitmapSubtitleScan(const std::string &path, int streamIndex)
    : m_path(path),
      m_streamIndex(streamIndex),
      m_stop(false),
      m_readUpTo(INT64_MIN),
      m_finished(false),
      m_canvasWidth(0),
      m_canvasHeight(0)
{
}

ZTBitmapSubtitleScan::~ZTBitmapSubtitleScan()
{
    // Set before join so that the read loop, which checks m_stop once per packet, leaves and lets
    // join return.
    m_stop = true;
    join();
}

bool ZTBitmapSubtitleScan::begin()
{
    if (start(nullptr))
        return true;
    // No thread will ever call finish here, so the scan is marked done now; otherwise each cueAt
    // would wait its full waitMs.
    finish();
    return false;
}

void ZTBitmapSubtitleScan::run(void *)
{
    auto source = ZTRef<ZTFileIOSource>::adopt(new ZTFileIOSource(m_path.c_str()));
    if (source->open(0) < 0 || m_streamIndex < 0 || m_streamIndex >= source->streamCount()) {
        finish();
        return;
    }
    // Only this stream is read; the container reader skips the others.
    source->setVideoStream(-1);
    source->setAudioStream(-1);
    source->setSubtitleStream(m_streamIndex);
    const AVRational *timeBase = source->streamTimeBase(m_streamIndex);
    auto decoder = ZTRef<ZTBitmapSubtitleDecoder>::adopt(
        new ZTBitmapSubtitleDecoder(source->streamParameters(m_streamIndex), timeBase ? *timeBase : AVRational{0, 1}));
    if (!decoder->isOpen()) {
        finish();
        return;
    }
    std::vector<ZTSubtitleCue> cues;
    while (!m_stop) {
        AVPacket *packet = source->nextSubtitlePacket();
        if (!packet)
            break;
        // Flush markers are skipped before being wrapped in owned, which takes the other packets.
        if (ZTIOSource::isFlushMarker(packet))
            continue;
        ZTAVPacketPtr owned(packet);
        decoder->decode(owned.get(), &cues);
        const int64_t time = owned->pts != AV_NOPTS_VALUE ? owned->pts : owned->dts;
        // Packet time in microseconds: for example, pts 90000 on a 1/90000 time base gives
        // 1000000. A packet with neither pts nor dts gives INT64_MIN, which the max in addCues
        // ignores.
        const int64_t readUpTo =
            time != AV_NOPTS_VALUE ? av_rescale_q(time, *timeBase, AVRational{1, 1000000}) : INT64_MIN;
        addCues(cues, readUpTo, decoder->canvasWidth(), decoder->canvasHeight());
        // addCues moved each cue out, so the vector holds only empty shells.
        cues.clear();
    }
    finish();
}

void ZTBitmapSubtitleScan::addCues(std::vector<ZTSubtitleCue> &cues, int64_t readUpTo, int canvasWidth,
                                   int canvasHeight)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (ZTSubtitleCue &cue : cues) {
            auto shared = std::make_shared<const ZTSubtitleCue>(std::move(cue));
            // Nearly always at the end: packets come in time order.
            auto at = std::upper_bound(m_cues.begin(), m_cues.end(), shared->startUs,
                                       [](int64_t start, const auto &other) { return start < other->startUs; });
            // upper_bound places a cue after those with an equal start, so ties keep arrival order
            // and cueAt picks the one that came last.
            m_cues.insert(at, std::move(shared));
        }
        // max keeps progress from moving back when a packet carries an earlier time.
        m_readUpTo = std::max(m_readUpTo, readUpTo);
        if (canvasWidth > 0 && canvasHeight > 0) {
            m_canvasWidth = canvasWidth;
            m_canvasHeight = canvasHeight;
        }
    }
    // Notified after the lock is released, so a woken cueAt can take the mutex at once.
    m_progress.notify_all();
}

void ZTBitmapSubtitleScan::finish()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_progress.notify_all();
}

std::shared_ptr<const ZTSubtitleCue> ZTBitmapSubtitleScan::cueAt(int64_t timeUs, int waitMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // On timeout it goes on with what has been read so far. The scan must be strictly past timeUs:
    // readUpTo 5000000 still waits for timeUs 5000000.
    m_progress.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return m_finished || m_readUpTo > timeUs; });
    // One subtitle is shown at a time: the latest that began, until its end
    // or until the next one begins.
    auto after = std::upper_bound(m_cues.begin(), m_cues.end(), timeUs,
                                  [](int64_t time, const auto &cue) { return time < cue->startUs; });
    if (after == m_cues.begin())
        return nullptr;
    const std::shared_ptr<const ZTSubtitleCue> &cue = *(after - 1);
    // A cue without pictures clears the screen, so nothing is returned. With NoEnd the end check
    // never passes, and the cue lasts until one with a later start is found.
    if (timeUs >= cue->endUs || cue->pictures.empty())
        return nullptr;
    return cue;
}

void ZTBitmapSubtitleScan::canvasSize(int *width, int *height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    *width = m_canvasWidth;
    *height = m_canvasHeight;
}

bool ZTBitmapSubtitleScan::isFinished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

int ZTBitmapSubtitleScan::cueCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_cues.size());
}
