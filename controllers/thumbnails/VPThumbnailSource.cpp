/*
 * Runs a background thumbnailer for the seek-bar preview and mirrors its reports into properties
 * on the GUI thread. A new url or width retires the running thumbnailer, bumps the generation,
 * clears the shown state and starts a thumbnailer for a local file. The worker's callbacks tag
 * each report with the generation and queue a show call to the GUI thread, which drops it if the
 * generation has moved on. Pictures become images over the thumbnailer's own pixels.
 */
#include "VPThumbnailSource.h"

#include "VPPlayController.h"
#include "ZTRef.h"
#include "ZTThumbnail.h"
#include "ZTThumbnailer.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace {
// The picture's pixels as an image without a copy: the image holds a
// reference to the picture, which never changes; its cleanup function
// releases it.
QImage imageOf(ZTThumbnail *picture)
{
    // This retain pairs with the release in the cleanup function, which runs when the last copy of
    // the image goes, so the pixels outlive the report.
    picture->retain();
    return QImage(
        picture->pixels(), picture->width(), picture->height(), picture->stride(), QImage::Format_RGBA8888,
        [](void *held) { static_cast<ZTThumbnail *>(held)->release(); }, picture);
}
}

VPThumbnailSource::VPThumbnailSource(QObject *parent)
    : QObject(parent),
      m_thumbnailWidth(ZTThumbnailer::DefaultWidth),
      m_generation(0),
      m_ready(false),
      m_hasVideo(false),
      m_duration(0),
      m_pictureTime(-1),
      m_requestedTime(-1),
      m_indexing(false),
      m_indexProgress(0.0)
{
}

VPThumbnailSource::~VPThumbnailSource()
{
    // Nothing may be left running once the UI goes.
    retire(true);
}

void VPThumbnailSource::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    restart();
    emit urlChanged();
}

void VPThumbnailSource::setThumbnailWidth(int width)
{
    // Example: 10 becomes 16 and 5000 becomes 3840; a value that clamps to the current width
    // changes nothing.
    width = std::clamp(width, 16, 3840);
    if (width == m_thumbnailWidth)
        return;
    m_thumbnailWidth = width;
    restart();
    emit thumbnailWidthChanged();
}

void VPThumbnailSource::retire(bool wait)
{
    // The generation is bumped first, even without a thumbnailer, so reports of the old one
    // already queued are dropped by the show calls.
    ++m_generation;
    const ZTRef<ZTThumbnailer> old = std::move(m_thumbnailer);
    if (!old)
        return;
    // After this no report of the old file can start; the worker ends at its
    // next step and frees itself.
    old->setDelegate(nullptr);
    old->stop();
    // Only the destructor waits; a change of file lets the old worker end on its own.
    if (wait)
        old->join();
}

void VPThumbnailSource::restart()
{
    retire(false);
    // The signals go out only when something was shown, so clearing an empty state stays quiet.
    const bool wasShowing = m_ready || !m_image.isNull();
    m_ready = false;
    m_hasVideo = false;
    m_duration = 0;
    m_image = QImage();
    m_pictureTime = -1;
    m_requestedTime = -1;
    m_indexing = false;
    m_indexProgress = 0.0;
    if (wasShowing) {
        emit openedChanged();
        emit imageChanged();
        emit indexProgressChanged();
    }
    setPictureSize(QSize());
    // Only local files get a thumbnailer; for any other url the source stays empty and requestAt
    // does nothing.
    if (m_url.isLocalFile() && !m_url.toLocalFile().isEmpty()) {
        m_thumbnailer = ZTRef<ZTThumbnailer>::adopt(
            new ZTThumbnailer(QFile::encodeName(m_url.toLocalFile()).constData(), m_thumbnailWidth));
        m_thumbnailer->setDelegate(this);
        // A worker that does not start leaves no thumbnailer, so nothing is reported for this
        // file.
        if (!m_thumbnailer->startWorker())
            m_thumbnailer.reset();
    }
}

qint64 VPThumbnailSource::timeAt(double fraction) const
{
    // Example: a length of 600000000 microseconds at 0.25 gives 150000000; 1.5 gives the full
    // length.
    return static_cast<qint64>(static_cast<double>(m_duration) * std::clamp(fraction, 0.0, 1.0));
}

QString VPThumbnailSource::timeTextAt(double fraction) const
{
    return VPPlayController::timeText(timeAt(fraction));
}

void VPThumbnailSource::requestAt(double fraction)
{
    if (m_thumbnailer && m_hasVideo)
        m_thumbnailer->request(timeAt(fraction));
}

// ---- reports of the worker, handed to the GUI thread ------------------------

void VPThumbnailSource::onThumbnailerOpened(ZTThumbnailer *thumbnailer, int result)
{
    // Worker thread: the facts are copied now, so the queued call reads nothing from the
    // thumbnailer.
    const quint64 generation = m_generation.load();
    const bool video = result == 0 && thumbnailer->hasVideo();
    const qint64 length = thumbnailer->duration();
    const QSize size(thumbnailer->pictureWidth(), thumbnailer->pictureHeight());
    QMetaObject::invokeMethod(
        this, [=] { showOpened(generation, result, video, length, size); }, Qt::QueuedConnection);
}

void VPThumbnailSource::onThumbnailReady(ZTThumbnailer *, int64_t requestedUs, ZTThumbnail *picture)
{
    const quint64 generation = m_generation.load();
    // A null picture becomes a null image, which showPicture takes as no picture for that time.
    const QImage shown = picture ? imageOf(picture) : QImage();
    const qint64 pictureTime = picture ? picture->pictureTime() : -1;
    QMetaObject::invokeMethod(
        this, [=] { showPicture(generation, shown, requestedUs, pictureTime); }, Qt::QueuedConnection);
}

void VPThumbnailSource::onIndexProgress(ZTThumbnailer *, double fraction)
{
    const quint64 generation = m_generation.load();
    QMetaObject::invokeMethod(
        this, [=] { showIndexProgress(generation, fraction); }, Qt::QueuedConnection);
}

void VPThumbnailSource::showOpened(quint64 generation, int result, bool video, qint64 length, QSize size)
{
    if (generation != m_generation.load())
        return;
    // A failed open still emits openedChanged, with ready and hasVideo false.
    m_ready = result == 0;
    m_hasVideo = video;
    m_duration = length;
    emit openedChanged();
    // Without video the size stays the empty one set by restart.
    if (video)
        setPictureSize(size);
}

void VPThumbnailSource::showPicture(quint64 generation, const QImage &shown, qint64 requested, qint64 pictureTime)
{
    if (generation != m_generation.load())
        return;
    // The asked time moves even when no picture came, while pictureTime keeps the time of the
    // picture still shown.
    m_requestedTime = requested;
    // A time without a picture keeps the last one up rather than blinking.
    if (!shown.isNull()) {
        m_image = shown;
        m_pictureTime = pictureTime;
        // The image's own size replaces the size reported at open.
        setPictureSize(shown.size());
    }
    emit imageChanged();
}

void VPThumbnailSource::showIndexProgress(quint64 generation, double fraction)
{
    if (generation != m_generation.load())
        return;
    m_indexProgress = fraction;
    // Indexing counts as over once the fraction reaches 1.
    m_indexing = fraction < 1.0;
    emit indexProgressChanged();
}

void VPThumbnailSource::setPictureSize(QSize size)
{
    if (size == m_pictureSize)
        return;
    m_pictureSize = size;
    emit pictureSizeChanged();
}
