/*
 * Runs one conversion at a time from a catalogue preset. startConversion opens the source as a
 * VPMedia, picks a free output path and starts a ZTTranscodingTask with this object as its
 * delegate. The task's reports become signals. Its completion arrives on the worker thread and is
 * queued back to this object's thread, where releaseConversion joins and drops the task, the media
 * and any kept record before convertEnded is emitted. Category, format, resolution, output folder
 * and save name are set beforehand and read at the next start, and the format list is built once
 * as JSON and cached.
 */
#include "VPConvertController.h"

#include "VPConvertOutputPath.h"
#include "VPFormatCatalogue.h"
#include "VPFormatsJson.h"
#include "VPMedia.h"
#include "VPMediaInfo.h"
#include "VPPlaylistModle.h"
#include "VPSettings.h"
#include "VPUtility.h"
#include "ZTFormatDescription.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTNumberList.h"
#include "ZTResolutionDescription.h"
#include "ZTTranscodingDestination.h"
#include "ZTTranscodingTask.h"
#include "ZTVideoDescription.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
QString baseNameOf(const QUrl &url)
{
    return VPUtility::fileNameWithNoExt(QFileInfo(url.toLocalFile()).fileName());
}
}

// The catalogue may come back null; preset then returns null, so no conversion starts and
// resolutions stays empty.
VPConvertController::VPConvertController(QObject *parent)
    : QObject(parent),
      m_media(nullptr),
      m_formatsJson(nullptr),
      m_task(nullptr),
      m_catalogue(VPFormatCatalogue::load(VPSettings::exePath())),
      m_categoryIndex(0),
      m_formatIndex(0),
      m_resolutionIndex(0),
      m_record(nullptr)
{
}

// The task is told to stop before releaseConversion, whose join waits for the worker to end; the
// media and the record are dropped only after that.
VPConvertController::~VPConvertController()
{
    if (m_task)
        m_task->stop();
    releaseConversion();
    delete m_formatsJson;
    if (m_catalogue)
        m_catalogue->release();
}

ZTFormatDescription *VPConvertController::preset(int categoryIndex, int formatIndex) const
{
    return m_catalogue ? m_catalogue->formatDescription(categoryIndex, formatIndex) : nullptr;
}

void VPConvertController::convertMedia(VPMediaInfo *mediaInfo, int categoryIndex, int formatIndex, QString name)
{
    startConversion(mediaInfo, categoryIndex, formatIndex, name, nullptr);
}

void VPConvertController::convertMedia(VPMediaInfo *mediaInfo, int categoryIndex, int formatIndex)
{
    convertMedia(mediaInfo, categoryIndex, formatIndex, QString());
}

// Uses the current category, format and save name; an index with no media does nothing.
void VPConvertController::convertMediaFromPlayList(int playlistIndex)
{
    if (!m_playlist)
        return;
    if (VPMediaInfo *mediaInfo = m_playlist->mediaAtIndex(playlistIndex))
        convertMedia(mediaInfo, m_categoryIndex, m_formatIndex, m_saveFileName);
}

void VPConvertController::convertMedia(QUrl url, QString name)
{
    // The record starts with this function's reference. startConversion takes its own only once it
    // gets as far as creating the media, so after the release below the record lives on only for a
    // started conversion, until releaseConversion.
    auto *record = new VPMediaInfo(url);
    m_saveFileName = name.isEmpty() ? baseNameOf(url) : name;
    startConversion(record, m_categoryIndex, m_formatIndex, m_saveFileName, record);
    record->release();
}

void VPConvertController::convertMedia(QUrl url)
{
    convertMedia(url, QString());
}

QString VPConvertController::chooseOutputPath(const VPMediaInfo *mediaInfo, const ZTFormatDescription *format) const
{
    // A custom folder is created when missing; the settings folder is used as it is.
    QString folder = m_outputFolder;
    if (folder.isEmpty())
        folder = VPSettings::convertSavePath();
    else
        QDir().mkpath(folder);
    const QString fallback = mediaInfo ? baseNameOf(mediaInfo->url()) : QString();
    // The name is the save name, else the source's base name, else a fixed default; freePath
    // numbers it past existing files, so the returned path does not name a file already there.
    return VPConvertOutputPath::freePath(folder, VPConvertOutputPath::baseName(m_saveFileName, fallback),
                                         QString::fromLatin1(format->extension()));
}

void VPConvertController::startConversion(VPMediaInfo *mediaInfo, int categoryIndex, int formatIndex,
                                          const QString &name, VPMediaInfo *keptRecord)
{
    // While a task or media is held, a second request is ignored rather than queued.
    if (m_task || m_media)
        return;
    ZTFormatDescription *format = preset(categoryIndex, formatIndex);
    if (!format)
        return;
    m_media = new VPMedia(mediaInfo);
    // Only the subtitle the user chose for this file is burned in.
    m_media->chooseStoredSubtitle();
    if (keptRecord) {
        keptRecord->retain();
        m_record = keptRecord;
    }
    // The chosen resolution is written into the preset's video description before the destination
    // is built from it.
    if (ZTVideoDescription *video = format->videoDescription())
        video->setResolutionIndex(m_resolutionIndex);
    // The save name becomes the name given, else the source's file name without its extension.
    m_saveFileName = !name.isEmpty() ? name : mediaInfo ? baseNameOf(mediaInfo->url()) : QString();
    m_outputPath = chooseOutputPath(mediaInfo, format);
    const QString sourceName = mediaInfo ? QFileInfo(mediaInfo->url().toLocalFile()).fileName() : QString();
    qDebug().nospace().noquote() << "***   start convert file: <<" << sourceName << ">>   ***\n";
    // A file that did not open has nothing to convert.
    if (!m_media->isOpen()) {
        failConversion();
        return;
    }

    auto *destination = new ZTTranscodingDestination(m_outputPath.toUtf8().constData(), format, m_media);
    m_task = new ZTTranscodingTask(m_media, destination);
    m_task->setDelegate(this);
    // Zero means started; any other value is handled as a failed start.
    const int started = m_task->startTranscoding();
    qDebug().nospace().noquote() << "***   startTranscoding return value " << started << "    ***\n";
    // Nothing runs after a failed start: let go of everything so the next
    // conversion can start, and tell the window.
    if (started != 0)
        failConversion();
}

void VPConvertController::failConversion()
{
    // Released before the signal, so a slot that reacts to convertEnded finds m_task and m_media
    // null and can start the next conversion at once.
    releaseConversion();
    emit convertEnded(ZTTranscodingComplete_failure);
}

void VPConvertController::releaseConversion()
{
    // The task was built on m_media, so it is joined and released before the media; each pointer
    // is nulled, so a second call does nothing.
    if (m_task) {
        m_task->join();
        m_task->release();
        m_task = nullptr;
    }
    if (m_media) {
        m_media->release();
        m_media = nullptr;
    }
    if (m_record) {
        m_record->release();
        m_record = nullptr;
    }
}

void VPConvertController::stop()
{
    // Only asks the task to stop; the task and the media are let go later, in finishConversion or
    // the destructor.
    if (m_task)
        m_task->stop();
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

QJsonObject *VPConvertController::formats()
{
    // Built on first use and kept until the destructor deletes it; callers get the controller's
    // own object.
    if (!m_formatsJson)
        m_formatsJson = new QJsonObject(VPFormatsJson::build(m_catalogue));
    return m_formatsJson;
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
    // Display texts of the current preset's resolution options, in option order; empty when there
    // is no preset or no video description.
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

void VPConvertController::onTranscodingComplete(int code)
{
    // On the worker thread, which is still inside the task: the task, the
    // media and the signal are dealt with on this object's thread, after the
    // reports sent before.
    QMetaObject::invokeMethod(
        this, [this, code] { finishConversion(code); }, Qt::QueuedConnection);
}

void VPConvertController::finishConversion(int code)
{
    // A queued completion that finds no task does nothing, so a conversion already let go by
    // failConversion does not emit convertEnded twice.
    if (m_task) {
        releaseConversion();
        emit convertEnded(code);
        qDebug("***   converting completed   ***\n");
    }
}
