#pragma once

#include "ZTRef.h"
#include "ZTTranscodingTaskDelegate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class VPMedia;
class VPMediaInfo;
class VPPlaylistModle;
class ZTFormatDescription;
class ZTFormatDescriptionMgr;
class ZTTranscodingTask;

Q_DECLARE_INTERFACE(ZTTranscodingTaskDelegate, "ZTTranscodingTaskDelegate")

// The UI's entry to conversion: holds the preset catalogue, the chosen
// preset, resolution and output name, runs one conversion at a time over its
// own media adapter and turns the task's reports into signals. The task
// reports on its worker thread; the signals reach receivers on the UI thread
// queued, in the order they were sent. A conversion that cannot start ends
// at once (convertEnded(2) inside the convertMedia call); every ended
// conversion is logged with its outcome, a failure with its reason.
class VPConvertController : public QObject, public ZTTranscodingTaskDelegate {
    Q_OBJECT
    Q_INTERFACES(ZTTranscodingTaskDelegate)
public:
    explicit VPConvertController(QObject *parent = nullptr);
    // Stops a running conversion and waits for it.
    ~VPConvertController() override;

    // Starts converting mediaInfo with the preset (category, format); does
    // nothing while a conversion runs or when there is no such preset. A
    // conversion that cannot start ends at once with convertEnded(2).
    Q_INVOKABLE void convertMedia(VPMediaInfo *mediaInfo, int categoryIndex, int formatIndex, QString name);
    Q_INVOKABLE void convertMedia(VPMediaInfo *mediaInfo, int categoryIndex, int formatIndex);
    Q_INVOKABLE void convertMediaFromPlayList(int playlistIndex);
    Q_INVOKABLE void convertMedia(QUrl url, QString name);
    Q_INVOKABLE void convertMedia(QUrl url);
    // Ends the running conversion at once as cancelled (convertEnded(1)
    // within the call); its worker drops the output on its own. From
    // another thread it only asks the task to stop.
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setSaveFileName(QString name);
    Q_INVOKABLE QString saveFileName();
    // The name of the file the conversion writes, as it is on disk: with its
    // extension and any " (n)" a taken name got. The name asked for when no
    // file is planned (before a start, after a failure or a cancel).
    Q_INVOKABLE QString outputFileName() const;
    Q_INVOKABLE bool isConvertting();
    // The same object on every call, owned by the controller.
    Q_INVOKABLE QJsonObject *formats();
    Q_INVOKABLE QByteArray formatsByteArray();
    Q_INVOKABLE void setCategoryIndex(int index);
    Q_INVOKABLE void setFormatIndex(int index);
    Q_INVOKABLE void setResolutionIndex(int index);
    Q_INVOKABLE QStringList resolutions();
    // Container tags written over the source's in the next conversion only
    // (FFmpeg's names: "title", "artist", ...); an empty value removes the tag.
    Q_INVOKABLE void setOutputTags(QVariantMap tags);
    // The tags of the playlist entry's file that the metadata form shows
    // ("title", "artist", "album_artist", "composer", "genre", "date",
    // "description", "comment"); empty for a file that does not open.
    Q_INVOKABLE QVariantMap sourceTags(int playlistIndex);
    // Why the last conversion failed; "" when it did not.
    Q_INVOKABLE QString failureReason();

    // Not owned.
    void setPlaylistModel(VPPlaylistModle *model);
    // Writes the next conversions into folder instead of the stored
    // conversion folder (empty: the stored one again); the stored setting
    // is not touched.
    void setOutputFolder(const QString &folder);
    // The file the last conversion is meant for while it runs; once it
    // ended, the file it wrote ("" after a failure or a cancel).
    QString outputPath() const { return m_outputPath; }

    void onTranscodingStarted() override;
    void onTranscodingProgress(float fraction) override;
    void onTranscodingPaused() override;
    void onTranscodingComplete(int code) override;

signals:
    void convertStarted();
    void convertPaused();
    void convertProgressChanged(double percent);
    void convertEnded(int ret);

private:
    VPConvertController(const VPConvertController &) = delete;
    VPConvertController &operator=(const VPConvertController &) = delete;

    ZTFormatDescription *preset(int categoryIndex, int formatIndex) const;
    ZTFormatDescriptionMgr *catalogue() const;
    // record is kept until the conversion ends (a temporary one made here).
    void startConversion(VPMediaInfo *mediaInfo, int categoryIndex, int formatIndex, const QString &name,
                         VPMediaInfo *keptRecord);
    QString chooseOutputPath(const VPMediaInfo *mediaInfo, const ZTFormatDescription *format) const;
    // Waits for the worker and lets go of the task, the media and the record.
    void releaseConversion();
    // Empties m_task under m_taskLock; the caller lets go of the task
    // outside it.
    ZTRef<ZTTranscodingTask> takeTask();
    // Lets go of an ended conversion's task and media on a thread of their
    // own: closing an encoder waits for its threads, which would hold up the
    // window (and the report of a cancel) for up to a second.
    void releaseInBackground();
    void joinReleased(bool all);
    void failConversion(const QString &reason);
    // The end of the current task, once it has ended (the report that calls
    // it may be a stopped task's that came late).
    void finishConversion();

    // The controller's thread only, as is every field not said otherwise
    // below. The task's reports come on its worker but touch no field (they
    // emit, or queue finishConversion).
    ZTRef<VPMedia> m_media;
    // Made at the first formats() call.
    std::unique_ptr<QJsonObject> m_formatsJson;
    // Written on the controller's thread under m_taskLock and read there
    // without it; stop() from another thread reads it under the lock.
    ZTRef<ZTTranscodingTask> m_task;
    // Guards m_task against stop() from another thread.
    std::mutex m_taskLock;
    // The preset catalogue, read from m_cataloguePath at its first use (see
    // catalogue()); a missing file reads as an empty catalogue, never null.
    QString m_cataloguePath;
    mutable ZTRef<ZTFormatDescriptionMgr> m_catalogue;
    QString m_saveFileName;
    int m_categoryIndex;
    int m_formatIndex;
    int m_resolutionIndex;
    QPointer<VPPlaylistModle> m_playlist;
    // A record made here for one conversion, kept until it ends.
    ZTRef<VPMediaInfo> m_record;
    QString m_outputFolder;
    QString m_outputPath;
    QVariantMap m_outputTags;
    QString m_failureReason;
    // Releases under way.
    struct Release {
        std::thread thread;
        // Set by the release's own thread when it is through; atomic.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Release> m_releases;
};
