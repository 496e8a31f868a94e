#include "VPConvertController.h"

#include "VPConvertOutputPath.h"
#include "VPFormatCatalogue.h"
#include "VPFormatsJson.h"
#include "VPMedia.h"
#include "VPMediaInfo.h"
#include "VPPlaylistModle.h"
#include "VPSettings.h"
#include "VPUtility.h"
#include "ZTFileIOSource.h"
#include "ZTFormatDescription.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTMetadata.h"
#include "ZTNumberList.h"
#include "ZTRef.h"
#include "ZTResolutionDescription.h"
#include "ZTTranscodingDestination.h"
#include "ZTTranscodingTask.h"
#include "ZTVideoDescription.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include <utility>

extern "C" {
#include <libavutil/dict.h>
}

namespace {
// The tags the metadata form edits, in its order.
const char *const FormTags[] = {"title", "artist", "album_artist", "composer",
                                "genre", "date",   "description",  "comment"};

QString baseNameOf(const QUrl &url)
{
    return VPUtility::fileNameWithNoExt(QFileInfo(url.toLocalFile()).fileName());
}

const char *outcomeText(int code)
{
    switch (code) {
    case ZTTranscodingComplete_success:
        return "completed";
    case ZTTranscodingComplete_cancel:
        return "cancelled";
    default:
        return "failed";
    }
}
}

VPConvertController::VPConvertController(QObject *parent)
    : QObject(parent),
      // Which file is settled now: the working directory may change before
      // the first use.
      m_cataloguePath(QFileInfo(VPFormatCatalogue::path(VPSettings::exePath())).absoluteFilePath()),
      m_categoryIndex(0),
      m_formatIndex(0),
      m_resolutionIndex(0)
{
}

VPConvertController::~VPConvertController()
{
    if (m_task)
        m_task->stop();
    releaseConversion();
    joinReleased(true);
}

ZTFormatDescription *VPConvertController::preset(int categoryIndex, int formatIndex) const
{
    ZTFormatDescriptionMgr *presets = catalogue();
    return presets ? presets->formatDescription(categoryIndex, formatIndex) : nullptr;
}

void VPConvertController::convertMedia(VPMediaInfo *mediaInfo, int categoryIndex, int formatIndex, QString name)
{
    startConversion(mediaInfo, categoryIndex, formatIndex, name, nullptr);
}

void VPConvertController::convertMedia(VPMediaInfo *mediaInfo, int categoryIndex, int formatIndex)
{
    convertMedia(mediaInfo, categoryIndex, formatIndex, QString());
}

void VPConvertController::convertMediaFromPlayList(int playlistIndex)
{
    if (!m_playlist)
        return;
    if (VPMediaInfo *mediaInfo = m_playlist->mediaAtIndex(playlistIndex))
        convertMedia(mediaInfo, m_categoryIndex, m_formatIndex, m_saveFileName);
}

void VPConvertController::convertMedia(QUrl url, QString name)
{
    const auto record = ZTRef<VPMediaInfo>::adopt(new VPMediaInfo(url));
    m_saveFileName = name.isEmpty() ? baseNameOf(url) : name;
    startConversion(record.get(), m_categoryIndex, m_formatIndex, m_saveFileName, record.get());
}

void VPConvertController::convertMedia(QUrl url)
{
    convertMedia(url, QString());
}

QString VPConvertController::outputFileName() const
{
    return m_outputPath.isEmpty() ? m_saveFileName : QFileInfo(m_outputPath).fileName();
}

QString VPConvertController::chooseOutputPath(const VPMediaInfo *mediaInfo, const ZTFormatDescription *format) const
{
    QString folder = m_outputFolder;
    if (folder.isEmpty())
        folder = VPSettings::convertSavePath();
    else
        QDir().mkpath(folder);
    const QString fallback = mediaInfo ? baseNameOf(mediaInfo->url()) : QString();
    return VPConvertOutputPath::freePath(folder, VPConvertOutputPath::baseName(m_saveFileName, fallback),
                                         QString::fromLatin1(format->extension()));
}

void VPConvertController::startConversion(VPMediaInfo *mediaInfo, int categoryIndex, int formatIndex,
                                          const QString &name, VPMediaInfo *keptRecord)
{
    if (m_task || m_media)
        return;
    ZTFormatDescription *format = preset(categoryIndex, formatIndex);
    if (!format)
        return;
    m_failureReason.clear();
    // Edits are for this conversion only.
    const QVariantMap tags = std::exchange(m_outputTags, QVariantMap());
    m_media = ZTRef<VPMedia>::adopt(new VPMedia(mediaInfo));
    // Only the subtitle the user chose for this file is burned in.
    m_media->chooseStoredSubtitle();
    if (keptRecord)
        m_record = ZTRef<VPMediaInfo>::share(keptRecord);
    if (ZTVideoDescription *video = format->videoDescription())
        video->setResolutionIndex(m_resolutionIndex);
    m_saveFileName = !name.isEmpty() ? name : mediaInfo ? baseNameOf(mediaInfo->url()) : QString();
    m_outputPath = chooseOutputPath(mediaInfo, format);
    const QString sourceName = mediaInfo ? QFileInfo(mediaInfo->url().toLocalFile()).fileName() : QString();
    qDebug().nospace().noquote() << "***   start convert file: <<" << sourceName << ">>   ***\n";
    // A file that did not open has nothing to convert.
    if (!m_media->isOpen()) {
        failConversion(QStringLiteral("The file could not be opened"));
        return;
    }

    auto *destination = new ZTTranscodingDestination(m_outputPath.toUtf8().constData(), format, m_media.get());
    for (auto tag = tags.constBegin(); tag != tags.constEnd(); ++tag)
        destination->setTag(tag.key().toUtf8().constData(), tag.value().toString().toUtf8().constData());
    {
        std::lock_guard<std::mutex> lock(m_taskLock);
        m_task = ZTRef<ZTTranscodingTask>::adopt(new ZTTranscodingTask(m_media.get(), destination));
    }
    m_task->setDelegate(this);
    const int started = m_task->startTranscoding();
    qDebug().nospace().noquote() << "***   startTranscoding return value " << started << "    ***\n";
    // Nothing runs after a failed start: let go of everything so the next
    // conversion can start, and tell the window.
    if (started != 0)
        failConversion(QString::fromUtf8(m_task->failureReason()));
}

void VPConvertController::failConversion(const QString &reason)
{
    releaseConversion();
    m_failureReason = reason;
    m_outputPath.clear();
    qDebug().nospace().noquote() << "***   converting failed: " << reason << "   ***\n";
    emit convertEnded(ZTTranscodingComplete_failure);
}

ZTRef<ZTTranscodingTask> VPConvertController::takeTask()
{
    std::lock_guard<std::mutex> lock(m_taskLock);
    return std::move(m_task);
}

void VPConvertController::releaseConversion()
{
    if (m_task) {
        m_task->join();
        // The task is let go of here, outside the lock.
        takeTask();
    }
    m_media.reset();
    m_record.reset();
}

void VPConvertController::releaseInBackground()
{
    joinReleased(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_releases.push_back({std::thread([task = takeTask(), media = std::move(m_media), done]() mutable {
                              // A stopped worker may still be inside an encoder call.
                              task->join();
                              task.reset();
                              media.reset();
                              *done = true;
                          }),
                          done});
    m_record.reset();
}

void VPConvertController::joinReleased(bool all)
{
    for (auto release = m_releases.begin(); release != m_releases.end();) {
        if (all || *release->done) {
            release->thread.join();
            release = m_releases.erase(release);
        } else {
            ++release;
        }
    }
}

void VPConvertController::stop()
{
    // From another thread (a report's receiver), only the task is asked:
    // its completion follows as usual. The lock keeps this thread from
    // reading m_task while the controller's thread replaces it.
    if (QThread::currentThread() != thread()) {
        std::lock_guard<std::mutex> lock(m_taskLock);
        if (m_task)
            m_task->stop();
        return;
    }
    // A worker that already ended reports itself; one that has named its
    // output has succeeded.
    if (!m_task || m_task->state() != ZTTranscodingState_Running || !m_task->stop())
        return;
    // The worker ends at its next step, which an encoder call may hold up for
    // a second: the conversion is over for the window now, and the worker
    // drops its output on its own.
    m_task->setDelegate(nullptr);
    releaseInBackground();
    m_outputPath.clear();
    m_failureReason.clear();
    qDebug().nospace().noquote() << "***   converting " << outcomeText(ZTTranscodingComplete_cancel) << "   ***\n";
    emit convertEnded(ZTTranscodingComplete_cancel);
}

void VPConvertController::setSaveFileName(QString name)
{
    m_saveFileName = name;
}

QString VPConvertController::saveFileName()
{
    return m_saveFileName;
}

bool VPConvertController::isConvertting()
{
    return m_task && m_task->state() == ZTTranscodingState_Running;
}

ZTFormatDescriptionMgr *VPConvertController::catalogue() const
{
    // Read on first use rather than at start-up, where it took a good part
    // of the time before the first picture; the menus do not need it.
    if (!m_catalogue) {
        m_catalogue = ZTRef<ZTFormatDescriptionMgr>::adopt(
            ZTFormatDescriptionMgr::loadFromFile(m_cataloguePath.toUtf8().constData()));
    }
    return m_catalogue.get();
}

QJsonObject *VPConvertController::formats()
{
    if (!m_formatsJson)
        m_formatsJson = std::make_unique<QJsonObject>(VPFormatsJson::build(catalogue()));
    return m_formatsJson.get();
}

QByteArray VPConvertController::formatsByteArray()
{
    return QJsonDocument(*formats()).toJson(QJsonDocument::Indented);
}

void VPConvertController::setCategoryIndex(int index)
{
    m_categoryIndex = index;
}

void VPConvertController::setFormatIndex(int index)
{
    m_formatIndex = index;
}

void VPConvertController::setResolutionIndex(int index)
{
    m_resolutionIndex = index;
}

QStringList VPConvertController::resolutions()
{
    QStringList texts;
    const ZTFormatDescription *format = preset(m_categoryIndex, m_formatIndex);
    const ZTVideoDescription *video = format ? format->videoDescription() : nullptr;
    for (int i = 0; video && i < video->resolutionOptionCount(); ++i)
        texts.append(QString::fromUtf8(video->resolutionOptionAt(i)->displayText()));
    return texts;
}

void VPConvertController::setPlaylistModel(VPPlaylistModle *model)
{
    m_playlist = model;
}

void VPConvertController::setOutputFolder(const QString &folder)
{
    m_outputFolder = folder;
}

void VPConvertController::onTranscodingStarted()
{
    emit convertStarted();
    qDebug("***   converting started   ***\n");
}

void VPConvertController::onTranscodingProgress(float fraction)
{
    emit convertProgressChanged(fraction);
}

void VPConvertController::onTranscodingPaused()
{
    emit convertPaused();
}

void VPConvertController::onTranscodingComplete(int)
{
    // On the worker thread, which is still inside the task: the task, the
    // media and the signal are dealt with on this object's thread, after the
    // reports sent before. The task itself keeps the code.
    QMetaObject::invokeMethod(
        this, [this] { finishConversion(); }, Qt::QueuedConnection);
}

void VPConvertController::finishConversion()
{
    // A report of a task that was stopped meanwhile may reach the next one:
    // only a task that has ended is finished, with its own result.
    if (!m_task || m_task->state() != ZTTranscodingState_Finished)
        return;
    const int code = m_task->result();
    // The worker has reported its end: what it leaves is settled.
    m_task->join();
    m_outputPath = code == ZTTranscodingComplete_success ? QString::fromUtf8(m_task->finalPath()) : QString();
    m_failureReason = code == ZTTranscodingComplete_failure ? QString::fromUtf8(m_task->failureReason()) : QString();
    releaseInBackground();
    if (code == ZTTranscodingComplete_failure)
        qDebug().nospace().noquote() << "***   converting failed: " << m_failureReason << "   ***\n";
    else
        qDebug().nospace().noquote() << "***   converting " << outcomeText(code) << "   ***\n";
    emit convertEnded(code);
}

void VPConvertController::setOutputTags(QVariantMap tags)
{
    m_outputTags = tags;
}

QVariantMap VPConvertController::sourceTags(int playlistIndex)
{
    QVariantMap tags;
    VPMediaInfo *mediaInfo = m_playlist ? m_playlist->mediaAtIndex(playlistIndex) : nullptr;
    if (!mediaInfo || !mediaInfo->isExist())
        return tags;
    auto reader = ZTRef<ZTFileIOSource>::adopt(new ZTFileIOSource(mediaInfo->path().toUtf8().constData()));
    const ZTMetadata *metadata = reader->open(0) >= 0 ? reader->metadata() : nullptr;
    for (const char *key : FormTags) {
        const AVDictionaryEntry *entry = metadata ? av_dict_get(metadata->dictionary(), key, nullptr, 0) : nullptr;
        tags.insert(QString::fromLatin1(key), entry ? QString::fromUtf8(entry->value) : QString());
    }
    return tags;
}

QString VPConvertController::failureReason()
{
    return m_failureReason;
}
