/*
 * Plays a pointer hovering over the seek bar against a thumbnailer on the clip. A 16 ms timer
 * calls move(), which asks for a preview at a point on a triangle wave over the clip's length and
 * counts the request. The delegate callback counts each picture that arrives. The constructor sets
 * the delegate and starts the worker; the destructor clears the delegate, then stops, joins and
 * releases the thumbnailer.
 */
#include "HoverSweep.h"

#include "ZTThumbnailer.h"

#include <cmath>

namespace {
const int PointerIntervalMs = 16;
}

HoverSweep::HoverSweep(const std::string &path, double sweepSeconds)
    : m_thumbnailer(new ZTThumbnailer(path.c_str())),
      m_sweepSeconds(sweepSeconds),
      m_step(0),
      m_requests(0),
      m_previews(0)
{
    m_thumbnailer->setDelegate(this);
    m_thumbnailer->startWorker();
    m_pointer.setInterval(PointerIntervalMs);
    QObject::connect(&m_pointer, &QTimer::timeout, this, [this] { move(); });
}

HoverSweep::~HoverSweep()
{
    m_thumbnailer->setDelegate(nullptr);
    m_thumbnailer->stop();
    m_thumbnailer->join();
    m_thumbnailer->release();
}

void HoverSweep::start()
{
    m_pointer.start();
}

void HoverSweep::stop()
{
    m_pointer.stop();
}

void HoverSweep::move()
{
    const int64_t duration = m_thumbnailer->duration();
    // Until the length is known, a tick asks for nothing, and neither the step nor the request
    // count advances.
    if (duration <= 0)
        return;
    // A triangle wave over the length, one way in sweepSeconds.
    const double stepsPerSweep = m_sweepSeconds * 1000.0 / PointerIntervalMs;
    // With sweepSeconds 4 there are 250 steps per sweep: step 300 gives phase 1.2 and fraction
    // 0.8, so the way back asks for 80% of the length.
    const double phase = std::fmod(m_step++ / stepsPerSweep, 2.0);
    const double fraction = phase <= 1.0 ? phase : 2.0 - phase;
    m_thumbnailer->request(static_cast<int64_t>(fraction * static_cast<double>(duration)));
    ++m_requests;
}

void HoverSweep::onThumbnailerOpened(ZTThumbnailer *, int)
{
}

void HoverSweep::onThumbnailReady(ZTThumbnailer *, int64_t, ZTThumbnail *picture)
{
    // A null picture is not counted as a preview.
    if (picture)
        ++m_previews;
}

void HoverSweep::onIndexProgress(ZTThumbnailer *, double)
{
}
