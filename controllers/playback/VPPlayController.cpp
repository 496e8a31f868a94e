/*
 * Drives one ZTVideoPlayerControl for the UI. It opens a VPMediaInfo record into a VPMedia
 * adapter, hands that adapter to the engine as its data source, and turns the engine's delegate
 * callbacks into Qt signals. The current record, the last-signal time and the held-back progress
 * are shared with engine threads under m_lock; position, progress and duration are atomics. A load
 * detaches the old record, opens and seeks the new media, swaps the engine's source and only then
 * installs the new record. Progress signals are spaced by ProgressIntervalMs, and a held-back last
 * value is sent from a single-shot timer.
 */
#include "VPPlayController.h"

#include "VPDefine.h"
#include "VPMedia.h"
#include "VPMediaInfo.h"
#include "VPModle.h"
#include "VPSettings.h"
#include "VPSubtitleEncoding.h"
#include "VPUtility.h"

#include "ZTAutoLock.h"
#include "ZTCriticalSection.h"
#include "ZTDeinterlacer.h"
#include "ZTFilterGraph.h"
#include "ZTPlayerState.h"
#include "ZTRef.h"
#include "ZTVideoDescription.h"
#include "ZTVideoPlayerControl.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJSEngine>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

qint64 monotonicClockMs()
{
    using namespace std::chrono;
    // Uses a steady clock, so a change of the wall clock cannot stall or burst the progress
    // spacing. The clock is read through m_clock.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ZTVideoPlayerDataSource *playerSide(VPMedia *media)
{
    // The implicit conversion selects VPMedia's player side, whose seekTo and videoDescription
    // follow the player's contract rather than the converter's.
    return media;
}

// Any gain the slider can show; a damaged store (40, -3, NaN) must not
// give extreme or inverted sound.
double clampedVolume(double volume)
{
    if (!std::isfinite(volume))
        return VPPlayController::DefaultVolume;
    // Example: a stored -3 becomes 0, and anything above VPSettings::maxVolume() becomes that
    // maximum.
    return qBound(0.0, volume, VPSettings::maxVolume());
}

double storedVolume()
{
    bool isNumber = false;
    const double stored =
        VPSettings::settings().value(QString::fromLatin1(VPPlayController::VolumeKey)).toDouble(&isNumber);
    return isNumber ? clampedVolume(stored) : VPPlayController::DefaultVolume;
}

} // namespace

VPPlayController::VPPlayController(QObject *parent)
    : QObject(parent),
      m_volume(DefaultVolume),
      m_progress(0.0),
      m_player(new ZTVideoPlayerControl(parent ? parent : this)),
      m_position(0),
      m_lastProgressSignal(0),
      m_progressHeldBack(false),
      m_heldBackPosition(0),
      m_heldBackFraction(0.0),
      m_trailingProgress(new QTimer(this)),
      m_deinterlaceMode(ZTDeinterlacer::Auto),
      m_lock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_duration(0),
      m_clock(&monotonicClockMs)
{
    // Single shot: a start while the timer runs only moves its deadline.
    m_trailingProgress->setSingleShot(true);
    connect(m_trailingProgress, &QTimer::timeout, this, &VPPlayController::emitTrailingProgress);
    // -1 means no subtitle is chosen, and settedSubtitles tests for exactly that value.
    m_subtitleStreams.setCurrent(-1);
    // Members handed to the UI; its engine must never collect them.
    QJSEngine::setObjectOwnership(&m_audioStreams, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&m_subtitleStreams, QJSEngine::CppOwnership);
    // With no parent to delete it, the player is this controller's.
    if (m_player->parent() == this)
        m_ownedPlayer = ZTRef<ZTVideoPlayerControl>::adopt(m_player);
    // From here on the engine calls the on… methods of this object, some of them from worker and
    // audio threads.
    m_player->setDelegate(this);
    // Applied without volumeChanged, so construction does not set off the listeners that follow
    // the property.
    applyVolume(storedVolume());
}

VPPlayController::~VPPlayController()
{
    // Once the engine has dropped the source, no event of it is under way
    // and none will come; only then may the adapter and the record go.
    m_player->setDelegate(nullptr);
    m_player->setDataSource(nullptr);
    // The player is released before the adapter it read from, and the record is released last
    // through replaceRecord.
    m_ownedPlayer.reset();
    m_media.reset();
    replaceRecord(nullptr);
}

// ---- loading -----------------------------------------------------------------

bool VPPlayController::loadMedia(VPMediaInfo *mediaInfo, bool restart)
{
    // Paused first, so the outgoing file does not keep playing while its source is swapped.
    if (isPlaying())
        m_player->pause();

    // Events of the outgoing media must not reach the incoming record, and
    // the engine must not wait for a thread that waits for this lock, so the
    // record is swapped in two steps around the engine's reset.
    ZTRef<VPMediaInfo> outgoing;
    {
        ZTAutoLock lock(m_lock.get());
        outgoing = std::move(m_mediaInfo);
    }
    // adopt takes over the reference openMedia hands back; null means the file could not be
    // opened.
    ZTRef<VPMedia> incoming = ZTRef<VPMedia>::adopt(openMedia(mediaInfo, restart));
    // A new file shows upright; a chain kept from the last one would make
    // the next rotation or flip start from a turn that is not shown.
    m_transforms.clear();
    // Stored before the engine gets the source, so the new file's progress events divide by its
    // own length.
    m_duration.store(incoming ? playerSide(incoming.get())->videoDuration() : 0);
    // A null source leaves the engine with nothing to play when the open failed.
    m_player->setDataSource(incoming.get());
    // The record is installed only after the engine has the new source. Events that arrived in
    // between found no record and were dropped.
    replaceRecord(mediaInfo);

    // The old adapter is released only after the engine has stopped using it.
    m_media.reset();
    // A file that would not open still becomes the current record, with position and progress at
    // zero. The method returns true on every path.
    if (!incoming) {
        m_position.store(0);
        m_progress.store(0.0);
        emit mediaChanged();
        return true;
    }

    m_media = std::move(incoming);
    // The record keeps the position in microseconds. Example: 30,000,000 of 120,000,000 µs gives
    // progress 0.25.
    const int64_t position = static_cast<int64_t>(mediaInfo->position());
    m_position.store(position);
    m_progress.store(m_duration.load() > 0 ? static_cast<double>(position) / m_duration.load() : 0.0);
    // The menus are rebuilt from the new file's tracks.
    showStreamsOf(m_media.get(), mediaInfo);
    emit mediaChanged();
    return true;
}

bool VPPlayController::loadMedia(VPMediaInfo *mediaInfo)
{
    return loadMedia(mediaInfo, false);
}

void VPPlayController::announceMedia()
{
    emit mediaChanged();
}

VPMedia *VPPlayController::openMedia(VPMediaInfo *record, bool restart)
{
    // A missing record, or a file that no longer exists, opens nothing; the caller treats null as
    // no media.
    if (!record || !record->isExist())
        return nullptr;
    // Held by a reference until the media proves open, so each early return releases it.
    auto media = ZTRef<VPMedia>::adopt(new VPMedia(record));
    if (!media->isOpen())
        return nullptr;
    media->setDeinterlaceMode(m_deinterlaceMode);
    media->chooseStoredSubtitle();
    // The file's track, before the engine pulls its first sound.
    if (record->audioIndex() >= 0 && record->audioIndex() != media->audioTrack())
        media->selectAudioTrack(record->audioIndex());
    // restart rewinds the record itself, not only this playback.
    if (restart)
        record->setPosition(0);
    // The seek goes through the player's side before the engine owns the source, so playback
    // starts at the saved place.
    playerSide(media.get())->seekTo(static_cast<int64_t>(record->position()));
    // take passes the single reference on to the caller, which adopts it.
    return media.take();
}

void VPPlayController::replaceRecord(VPMediaInfo *record)
{
    // share adds this controller's own reference, so the record lives while it is current even if
    // whoever made it lets go.
    auto incoming = ZTRef<VPMediaInfo>::share(record);
    if (record) {
        // A record without a parent would otherwise be collected by the UI
        // engine once it has seen it, while this controller still holds it.
        QJSEngine::setObjectOwnership(record, QJSEngine::CppOwnership);
    }
    // previous is released when it leaves scope, after the lock is dropped, so the record's
    // destruction does not run under m_lock.
    ZTRef<VPMediaInfo> previous;
    {
        ZTAutoLock lock(m_lock.get());
        previous = std::move(m_mediaInfo);
        m_mediaInfo = std::move(incoming);
        // With the last-signal time at 0, the new record's first progress event is signalled at
        // once, and nothing from the old file stays held back.
        m_lastProgressSignal = 0;
        m_progressHeldBack = false;
    }
}

void VPPlayController::showStreamsOf(VPMedia *media, VPMediaInfo *record)
{
    Q_UNUSED(record)
    m_audioStreams.setEntries(media->audioStreamList()->entries());
    // The track in use, not the one the previous file used.
    m_audioStreams.setCurrent(media->audioTrack());
    const QStringList tracks = media->subtitleTrackNames();
    // Embedded track names come first and loaded files after them; trackCount marks the split that
    // setSubtitleStreamIndex maps back to the record.
    m_subtitleStreams.setEntries(tracks + media->externalSubtitles());
    m_subtitleStreams.setTrackCount(static_cast<int>(tracks.size()));
    m_subtitleStreams.setCurrent(media->storedSubtitleIndex());
}

bool VPPlayController::loadMediaFromModle(VPModle *modle, int index)
{
    // An index at or past mediasCount loads nothing and returns false.
    if (!modle || index >= modle->mediasCount())
        return false;
    return loadMedia(modle->mediaAtIndex(index), false);
}

bool VPPlayController::loadFile(const QUrl &url)
{
    // The controller's own reference keeps the record while it is loaded.
    auto record = ZTRef<VPMediaInfo>::adopt(new VPMediaInfo(url));
    // loadMedia shares the record, so it outlives this local reference for as long as it is
    // current.
    return loadMedia(record.get(), false);
}

bool VPPlayController::loadSubtitle(const QString &file)
{
    // Needs open media and an existing regular file; a directory or a missing path returns false.
    if (!m_media || file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    // The index is in the subtitle menu's order, so embedded tracks come before it.
    const int index = m_media->addExternalSubtitle(file);
    if (index < 0)
        return false;
    VPMediaInfo *record = playingMediaInfo();
    if (record) {
        record->appendSubtitleFile(file);
        // The record numbers external files in its own list, so the new file is the last one: with
        // two files already listed, its index is 2.
        record->setSubtitleIndex(static_cast<int>(record->subtitleFiles().size()) - 1);
    }
    m_subtitleStreams.appendEntry(file);
    m_subtitleStreams.setCurrent(index);
    m_media->setSubtitleIndex(index);
    // Redraws a paused picture with the new text.
    m_player->showAgain();
    emit storedStateChanged();
    return true;
}

// ---- playback commands ---------------------------------------------------------

void VPPlayController::play()
{
    if (!m_media)
        return;
    bool ended = false;
    {
        ZTAutoLock lock(m_lock.get());
        // The ended flag is cleared under the lock because engine threads set it; a finished file
        // restarts from the beginning.
        if (m_mediaInfo && m_mediaInfo->ended()) {
            m_mediaInfo->setEnded(0);
            ended = true;
        }
    }
    // The seek runs outside the lock, so the engine never waits on m_lock held here.
    if (ended)
        m_player->seek(0);
    m_player->play();
}

void VPPlayController::pause(bool wait)
{
    Q_UNUSED(wait)
    if (m_media)
        m_player->pause();
}

void VPPlayController::pause()
{
    pause(true);
}

void VPPlayController::stop()
{
    if (m_media)
        m_player->stop();
}

bool VPPlayController::hasMedia() const
{
    return static_cast<bool>(m_media);
}

bool VPPlayController::canSeek() const
{
    return hasMedia();
}

bool VPPlayController::isPlaying() const
{
    return m_player->state() == static_cast<int>(ZTPlayerState::Playing);
}

ZTVideoWidget *VPPlayController::videoWidget() const
{
    return nullptr;
}

VPMediaInfo *VPPlayController::playingMediaInfo() const
{
    // The pointer is read under the lock but returned borrowed; the controller's reference keeps
    // it alive only while it stays current.
    ZTAutoLock lock(m_lock.get());
    return m_mediaInfo.get();
}

QUrl VPPlayController::playingMediaUrl() const
{
    const VPMediaInfo *record = playingMediaInfo();
    return record ? record->url() : QUrl();
}

QString VPPlayController::playingMediaName(bool includeExt) const
{
    const VPMediaInfo *record = playingMediaInfo();
    if (!record)
        return QString();
    // With the extension, the name comes from the URL's file name; without it, from the record's
    // path.
    return includeExt ? record->url().fileName() : VPUtility::fileNameWithNoExt(record->path());
}

QString VPPlayController::playingMediaName() const
{
    return playingMediaName(false);
}

VPStreamInfo *VPPlayController::audioSteams()
{
    return &m_audioStreams;
}

VPStreamInfo *VPPlayController::subtitleSteams()
{
    return &m_subtitleStreams;
}

bool VPPlayController::settedSubtitles() const
{
    return m_subtitleStreams.current() != -1;
}

bool VPPlayController::setAudioStreamIndex(int index)
{
    // A negative result from selectAudioTrack means the track was refused; neither the menu nor
    // the record changes then.
    if (!m_media || m_media->selectAudioTrack(index) < 0)
        return false;
    m_audioStreams.setCurrent(index);
    {
        ZTAutoLock lock(m_lock.get());
        if (m_mediaInfo)
            m_mediaInfo->setAudioIndex(index);
    }
    emit storedStateChanged();
    return true;
}

void VPPlayController::setSubtitleStreamIndex(int index)
{
    // Accepts -1 (no subtitle) up to the last menu row; any other value is ignored silently.
    if (index < -1 || index >= m_subtitleStreams.rowCount())
        return;
    // The menu follows even when no media is loaded.
    m_subtitleStreams.setCurrent(index);
    if (!m_media)
        return;
    m_media->setSubtitleIndex(index);
    // A paused picture shows the chosen text (or none) at once.
    m_player->showAgain();
    VPMediaInfo *record = playingMediaInfo();
    if (!record)
        return;
    // Maps menu rows back to the record. With 2 embedded tracks, row 1 is track 1, row 3 is
    // external file 1, and -1 clears the choice.
    const int tracks = m_subtitleStreams.trackCount();
    if (index < 0)
        record->setSubtitleIndex(-1);
    else if (index < tracks)
        record->setSubtitleTrack(index);
    else
        record->setSubtitleIndex(index - tracks);
    emit storedStateChanged();
}

void VPPlayController::setExtSubtitleStreamIndex(int index)
{
    // Turns an external file index into a menu row: with 3 tracks, file 0 is row 3.
    setSubtitleStreamIndex(index < 0 ? -1 : m_subtitleStreams.trackCount() + index);
}

QString VPPlayController::chosenSubtitleFile() const
{
    const int current = m_subtitleStreams.current();
    // Only a loaded external file, never an embedded track, has a path to return.
    if (!m_media || current < m_subtitleStreams.trackCount() || current >= m_subtitleStreams.rowCount())
        return QString();
    return m_subtitleStreams.entries().at(current);
}

QStringList VPPlayController::subtitleEncodings() const
{
    return VPSubtitleEncoding::choices();
}

QString VPPlayController::subtitleEncodingText(const QString &encoding) const
{
    return VPSubtitleEncoding::choiceText(encoding);
}

bool VPPlayController::canChooseSubtitleEncoding() const
{
    return !VPSubtitleEncoding::originalPath(chosenSubtitleFile()).isEmpty();
}

QString VPPlayController::subtitleEncoding() const
{
    return VPSubtitleEncoding::chosenEncoding(chosenSubtitleFile());
}

bool VPPlayController::setSubtitleEncoding(const QString &encoding)
{
    const QString file = chosenSubtitleFile();
    const QString original = VPSubtitleEncoding::originalPath(file);
    // The encoding applies only when convert returns the path of the file now shown; any other
    // result leaves the subtitle unchanged.
    if (original.isEmpty() || VPSubtitleEncoding::convert(original, encoding) != file)
        return false;
    m_media->reloadSubtitle();
    // A paused picture shows the text anew at once.
    m_player->showAgain();
    return true;
}

// ---- volume ----------------------------------------------------------------------

void VPPlayController::applyVolume(double volume)
{
    // Every path to the engine goes through the clamp, so the stored gain and the played gain
    // agree.
    m_volume = clampedVolume(volume);
    m_player->setVolume(static_cast<float>(m_volume));
}

void VPPlayController::setVolume(double volume)
{
    // Compared after clamping, so a request that changes nothing emits nothing.
    if (clampedVolume(volume) == m_volume)
        return;
    applyVolume(volume);
    // The slider, the speaker icon, the settings store and the desktop's
    // media controls all follow the property.
    emit volumeChanged();
}

void VPPlayController::increaseVolume(double step)
{
    // Unlike setVolume, this emits volumeChanged even when the volume is already at the maximum.
    applyVolume(qMin(m_volume + step, VPSettings::maxVolume()));
    emit volumeChanged();
}

void VPPlayController::increaseVolume()
{
    increaseVolume(VolumeStep);
}

void VPPlayController::decreaseVolume(double step)
{
    const double lowered = m_volume - step;
    // Never goes below 0.
    applyVolume(lowered <= 0 ? 0.0 : lowered);
    emit volumeChanged();
}

void VPPlayController::decreaseVolume()
{
    decreaseVolume(VolumeStep);
}

double VPPlayController::getVolume() const
{
    return m_volume;
}

bool VPPlayController::serialize()
{
    QSettings &settings = VPSettings::settings();
    // Only the volume is written here, and sync flushes it to storage at once.
    settings.setValue(QString::fromLatin1(VolumeKey), m_volume);
    settings.sync();
    return true;
}

// ---- position --------------------------------------------------------------------

int64_t VPPlayController::mediaDuration() const
{
    return m_media ? m_duration.load() : 0;
}

void VPPlayController::seekTo(int64_t target)
{
    // 0 means the engine took the seek; a refused seek leaves the ended flag alone and emits
    // nothing.
    if (m_player->seek(target) != 0)
        return;
    {
        // A place chosen after the end is where the next play starts.
        ZTAutoLock lock(m_lock.get());
        if (m_mediaInfo)
            m_mediaInfo->setEnded(0);
    }
    // Example: a target of 3,725,000,000 µs is shown as "01:02:05".
    emit seeking(timeText(target));
}

void VPPlayController::setProgress(double fraction)
{
    if (!m_media)
        return;
    // Fractions outside 0..1 are printed to stdout and otherwise ignored.
    if (fraction < 0 || fraction > 1) {
        printf("error: seek percent = %f\n", fraction);
        return;
    }
    // Example: 0.5 of 120,000,000 µs seeks to 60,000,000.
    seekTo(static_cast<int64_t>(static_cast<double>(mediaDuration()) * fraction));
}

void VPPlayController::forward(double seconds)
{
    if (!m_media)
        return;
    // Seconds become microseconds added to the last reported position: 10 s forward from 5,000,000
    // gives 15,000,000.
    const int64_t target = m_position.load() + static_cast<int64_t>(seconds * 1000000);
    // Not past the end, where one is known.
    if (mediaDuration() <= 0 || target < mediaDuration())
        seekTo(target);
}

void VPPlayController::forward()
{
    forward(VPSettings::forwardSeconds());
}

void VPPlayController::backward(double seconds)
{
    if (!m_media)
        return;
    const int64_t target = m_position.load() - static_cast<int64_t>(seconds * 1000000);
    // Clamped at 0, so stepping back near the start lands at the start.
    seekTo(qMax<int64_t>(target, 0));
}

void VPPlayController::backward()
{
    backward(VPSettings::backwardSeconds());
}

void VPPlayController::nextFrame()
{
    stepFrame(true);
}

void VPPlayController::previousFrame()
{
    stepFrame(false);
}

void VPPlayController::stepFrame(bool forward)
{
    if (!m_media)
        return;
    // Frame steps work from a paused picture.
    if (isPlaying())
        m_player->pause();
    if (forward)
        m_player->step();
    else
        m_player->stepBackward();
}

double VPPlayController::progress() const
{
    return m_progress.load();
}

double VPPlayController::asPlayerProgress() const
{
    const int64_t duration = mediaDuration();
    if (duration <= 0)
        return 0.0;
    // Reads the engine's own position rather than the last progress event.
    return static_cast<double>(m_player->position()) / static_cast<double>(duration);
}

QString VPPlayController::timeText(int64_t microseconds)
{
    // Negative times show as 00:00:00, and hours do not wrap at 24.
    const int64_t seconds = qMax<int64_t>(microseconds, 0) / 1000000;
    // Example: 3,725 s is 1 hour, 2 minutes and 5 seconds, shown as "01:02:05".
    return QString::asprintf("%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                             static_cast<int>((seconds % 3600) / 60), static_cast<int>(seconds % 60));
}

QString VPPlayController::playingTime() const
{
    return m_media ? timeText(m_position.load()) : QString();
}

QString VPPlayController::asplayingTime() const
{
    return timeText(m_player->position());
}

QString VPPlayController::totalTime() const
{
    return m_media ? timeText(mediaDuration()) : QString();
}

QString VPPlayController::fileName() const
{
    const VPMediaInfo *record = playingMediaInfo();
    return m_media && record ? record->fileName() : QString();
}

QString VPPlayController::baseName() const
{
    const VPMediaInfo *record = playingMediaInfo();
    return m_media && record ? record->baseName() : QString();
}

QString VPPlayController::convertSavePath() const
{
    return VPSettings::convertSavePath();
}

ZTVideoPlayerControl *VPPlayController::asPlayer() const
{
    return m_player;
}

// ---- picture -----------------------------------------------------------------------

void VPPlayController::saveSnapshot()
{
    if (!m_media)
        return;
    const QString folder = VPSettings::snapshotPath();
    // mkpath creates the folder together with any missing parents.
    QDir().mkpath(folder);
    const QString path =
        folder + QLatin1Char('/') + VPDefine::timeStamp(QDateTime::currentDateTime()) + QStringLiteral(".jpeg");
    // The engine takes a UTF-8 path, and 0 means the picture was written.
    if (m_player->saveSnapshot(path.toUtf8().constData()) == 0)
        emit snapshotSaved(path);
    else
        emit snapshotFailed();
}

void VPPlayController::rotateLeft()
{
    // Left is a 270-degree right turn; the flips below carry no angle.
    addTransform(VPTransformChain::Rotate, 270);
}

void VPPlayController::rotateRight()
{
    addTransform(VPTransformChain::Rotate, 90);
}

void VPPlayController::flipHorizontal()
{
    addTransform(VPTransformChain::FlipHorizontal, 0);
}

void VPPlayController::flipVertical()
{
    addTransform(VPTransformChain::FlipVertical, 0);
}

void VPPlayController::rotateReset()
{
    // An empty chain gives the upright picture.
    m_transforms.clear();
    applyTransforms();
}

void VPPlayController::addTransform(int kind, int angle)
{
    m_transforms.add({kind, angle});
    applyTransforms();
}

void VPPlayController::setDeinterlaceMode(int mode)
{
    // The same mode, or one outside the Auto..Off range, does nothing and emits nothing.
    if (mode == m_deinterlaceMode || mode < ZTDeinterlacer::Auto || mode > ZTDeinterlacer::Off)
        return;
    m_deinterlaceMode = mode;
    if (m_media)
        m_media->setDeinterlaceMode(mode);
    emit deinterlaceModeChanged();
}

void VPPlayController::applyTransforms()
{
    if (!m_media)
        return;
    // The user turns the upright picture: a file shown turned by a quarter
    // has its sides swapped before the user's steps.
    const ZTVideoDescription *stored = playerSide(m_media.get())->videoDescription();
    ZTRef<ZTVideoDescription> upright;
    if (stored) {
        upright = ZTRef<ZTVideoDescription>::adopt(new ZTVideoDescription(*stored));
        // Example: a 1920x1080 picture shown with a 90-degree rotation is described as 1080x1920.
        if (m_media->displayOrientation().rotation() % 180 != 0) {
            upright->setWidth(stored->height());
            upright->setHeight(stored->width());
        }
    }
    // Builds the filter chain from all steps so far on the upright size; without a description,
    // newGraph gets null.
    auto graph = ZTRef<ZTFilterGraph>::adopt(m_transforms.newGraph(upright.get()));
    // The local reference is released after the graph is handed over.
    m_media->setVideoFilter(graph.get());
    // A paused picture would otherwise keep its old orientation until play.
    m_player->showAgain();
}

// ---- engine events (worker and audio threads) -----------------------------------------

void VPPlayController::onPlayStarted(ZTVideoPlayerControl *)
{
    // Emitted on the engine's thread, so connections to objects on the UI thread are queued.
    emit playStarted();
}

void VPPlayController::onPlayEnded(ZTVideoPlayerControl *)
{
    {
        ZTAutoLock lock(m_lock.get());
        // Nothing is loaded while a load swaps the media: an end of the
        // outgoing media must not mark the incoming one, nor advance the
        // playlist past it.
        if (!m_mediaInfo)
            return;
        // The finished file is rewound on its record and flagged as ended, so the next play starts
        // it from 0.
        m_mediaInfo->setPosition(0);
        m_mediaInfo->setEnded(1);
    }
    emit playEnded();
}

void VPPlayController::onPlayPaused(ZTVideoPlayerControl *)
{
    emit playPaused();
}

void VPPlayController::onPlayProgress(ZTVideoPlayerControl *, int64_t positionUs)
{
    double fraction = 0.0;
    bool signal = false;
    {
        ZTAutoLock lock(m_lock.get());
        if (!m_mediaInfo)
            return;
        // Written under the lock, so a load that swaps the record cannot receive this file's
        // position.
        m_position.store(positionUs);
        m_mediaInfo->setPosition(static_cast<float>(positionUs));
        const int64_t duration = m_duration.load();
        fraction = duration > 0 ? static_cast<double>(positionUs) / static_cast<double>(duration) : 0.0;
        m_progress.store(fraction);
        const qint64 now = m_clock.load()();
        const qint64 since = now - m_lastProgressSignal;
        // More than ProgressIntervalMs since the last signal means signalling now; otherwise the
        // value is held back.
        if (since > ProgressIntervalMs) {
            m_lastProgressSignal = now;
            m_progressHeldBack = false;
            signal = true;
        } else {
            // The last word must reach the UI: it follows once the spacing
            // has passed (two quick steps while paused, the last pictures).
            const bool schedule = !m_progressHeldBack;
            m_progressHeldBack = true;
            m_heldBackPosition = positionUs;
            m_heldBackFraction = fraction;
            if (schedule) {
                // Waits until the spacing has passed, bounded to 1..interval+1 ms: with since at 0
                // it waits ProgressIntervalMs+1.
                const int delay =
                    static_cast<int>(qBound<qint64>(1, ProgressIntervalMs + 1 - since, ProgressIntervalMs + 1));
                // Queued to the timer's own thread, because a QTimer is started only from the
                // thread it lives in and this event comes from an engine thread.
                QMetaObject::invokeMethod(
                    m_trailingProgress, [this, delay] { m_trailingProgress->start(delay); }, Qt::QueuedConnection);
            }
        }
    }
    // Emitted outside the lock, so connected slots may call back into the controller.
    if (signal) {
        // Whole seconds: 65,400,000 µs gives 65.
        emit progressChanged(static_cast<int>(positionUs / 1000000));
        emit playing(fraction);
    }
}

void VPPlayController::emitTrailingProgress()
{
    int64_t position = 0;
    double fraction = 0.0;
    {
        ZTAutoLock lock(m_lock.get());
        // A regular signal sent since then, or a record swapped out, cancels the trailing one.
        if (!m_progressHeldBack || !m_mediaInfo)
            return;
        m_progressHeldBack = false;
        // Counts as a signal, so the next event is spaced from this one.
        m_lastProgressSignal = m_clock.load()();
        position = m_heldBackPosition;
        fraction = m_heldBackFraction;
    }
    emit progressChanged(static_cast<int>(position / 1000000));
    emit playing(fraction);
}

int VPPlayController::onVideoFrame(ZTVideoPlayerControl *, const ZTVideoFrame *, ZTVideoFrame **, int)
{
    return -1;
}

int VPPlayController::onAudioFrame(ZTVideoPlayerControl *, ZTAudioFrame *, ZTAudioFrame **)
{
    return 0;
}
