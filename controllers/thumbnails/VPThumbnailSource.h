#pragma once

#include "ZTRef.h"
#include "ZTThumbnailerDelegate.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>

#include <atomic>

class ZTThumbnailer;

// The seek-bar preview's view of a file: a thumbnailer over the file the
// UI names, the latest picture it made, and the times to show with it.
// Requests are by slider position (0 to 1 of the length); the pictures come
// back asynchronously and replace the shown one, so the UI never waits.
// A new file stops the work for the old one at once.
class VPThumbnailSource : public QObject, public ZTThumbnailerDelegate {
    Q_OBJECT
    // The local file to preview; empty for none.
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    // Width of the pictures in pixels (physical pixels on a dense screen).
    Q_PROPERTY(int thumbnailWidth READ thumbnailWidth WRITE setThumbnailWidth NOTIFY thumbnailWidthChanged)
    // The file has been opened: its length and whether it has video are known.
    Q_PROPERTY(bool ready READ isReady NOTIFY openedChanged)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY openedChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY openedChanged)
    // Upright size of the pictures (display aspect, rotation applied).
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY pictureSizeChanged)
    // The latest picture (null before the first one of this file).
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
    // The key frame time the picture shows, and the time that was asked.
    Q_PROPERTY(qint64 pictureTime READ pictureTime NOTIFY imageChanged)
    Q_PROPERTY(qint64 requestedTime READ requestedTime NOTIFY imageChanged)
    // A long key-frame index pass is running, and how far it got (0 to 1).
    Q_PROPERTY(bool indexing READ isIndexing NOTIFY indexProgressChanged)
    Q_PROPERTY(double indexProgress READ indexProgress NOTIFY indexProgressChanged)
public:
    explicit VPThumbnailSource(QObject *parent = nullptr);
    ~VPThumbnailSource() override;

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    int thumbnailWidth() const { return m_thumbnailWidth; }
    void setThumbnailWidth(int width);
    bool isReady() const { return m_ready; }
    bool hasVideo() const { return m_hasVideo; }
    qint64 duration() const { return m_duration; }
    QSize pictureSize() const { return m_pictureSize; }
    QImage image() const { return m_image; }
    qint64 pictureTime() const { return m_pictureTime; }
    qint64 requestedTime() const { return m_requestedTime; }
    bool isIndexing() const { return m_indexing; }
    double indexProgress() const { return m_indexProgress; }

    // Microseconds at a slider position (clamped to 0..1).
    Q_INVOKABLE qint64 timeAt(double fraction) const;
    // "hh:mm:ss" at a slider position.
    Q_INVOKABLE QString timeTextAt(double fraction) const;
    // Asks for the picture at a slider position; nothing without video.
    Q_INVOKABLE void requestAt(double fraction);

    // The thumbnailer at work (borrowed; null without a file).
    ZTThumbnailer *thumbnailer() const { return m_thumbnailer.get(); }

    void onThumbnailerOpened(ZTThumbnailer *thumbnailer, int result) override;
    void onThumbnailReady(ZTThumbnailer *thumbnailer, int64_t requestedUs, ZTThumbnail *picture) override;
    void onIndexProgress(ZTThumbnailer *thumbnailer, double fraction) override;

signals:
    void urlChanged();
    void thumbnailWidthChanged();
    void openedChanged();
    void pictureSizeChanged();
    void imageChanged();
    void indexProgressChanged();

private:
    VPThumbnailSource(const VPThumbnailSource &) = delete;
    VPThumbnailSource &operator=(const VPThumbnailSource &) = delete;

    // Stops the thumbnailer at work, waiting for its worker with wait.
    void retire(bool wait);
    // Forgets what the old file's thumbnailer reported and starts one for
    // the url, when there is one.
    void restart();
    void showOpened(quint64 generation, int result, bool hasVideo, qint64 duration, QSize size);
    void showPicture(quint64 generation, const QImage &image, qint64 requested, qint64 pictureTime);
    void showIndexProgress(quint64 generation, double fraction);
    void setPictureSize(QSize size);

    // GUI thread only, as is everything below but m_generation.
    QUrl m_url;
    int m_thumbnailWidth;
    ZTRef<ZTThumbnailer> m_thumbnailer;
    // Which thumbnailer a report came from; reports of an older one are
    // dropped. Read by the worker when it reports.
    std::atomic<quint64> m_generation;
    bool m_ready;
    bool m_hasVideo;
    qint64 m_duration;
    QSize m_pictureSize;
    QImage m_image;
    qint64 m_pictureTime;
    qint64 m_requestedTime;
    bool m_indexing;
    double m_indexProgress;
};
