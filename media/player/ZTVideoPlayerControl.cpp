#include "ZTVideoPlayerControl.h"

#include "ZTAudioFrame.h"
#include "ZTAudioPlayerQT.h"
#include "ZTAutoLock.h"
#include "ZTCriticalSection.h"
#include "ZTPlayerDelegate.h"
#include "ZTPlayerRequest.h"
#include "ZTPlayerRequestQueue.h"
#include "ZTPullResult.h"
#include "ZTReferenceTimeManagerQT.h"
#include "ZTSnapshotWriter.h"
#include "ZTVideoPlayerDataSource.h"
#include "ZTWatchedPlayerRequest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

namespace {
using Type = ZTPlayerRequestType;
using State = ZTPlayerState;

// A source that keeps answering "nothing now" is asked this many times at
// once; after that the worker sleeps a little between asks (and gives way
// to waiting commands), and the audio path plays a short silence instead.
const int ImmediateRetries = 20;
const uint32_t RetryPauseMs = 5;
// How long pictures wait for the first sound to be heard (the device's
// latency is some 50-100 ms), and how often they look.
const auto FirstSoundWait = std::chrono::milliseconds(250);
const uint32_t FirstSoundSliceMs = 2;
// Waiting callers look at the worker's progress at least this often.
const uint32_t CallerWaitSliceMs = 10;

const uint32_t WaitSliceMs =
    static_cast<uint32_t>(static_cast<double>(ZTVideoPlayerControl::WaitSliceUs) / 1000000 * 1000);

struct OutputRelease {
    ZTVideoPlayerControl *control;
    ZTRef<ZTAudioPlayer> output;
};
}

ZTVideoPlayerControl::ZTVideoPlayerControl(QObject *parent)
    : QObject(parent),
      m_delegate(nullptr),
      m_position(0),
      m_volume(1.0f),
      m_dataSource(nullptr),
      m_audioOutput(nullptr),
      m_sleepEvent(ZTRef<ZTEvent>::adopt(new ZTEvent)),
      m_endNotified(false),
      m_endLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_audioClockValid(false),
      m_frameLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_outputsLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_reanchorClock(false),
      m_requestQueue(ZTRef<ZTPlayerRequestQueue>::adopt(new ZTPlayerRequestQueue)),
      m_state(State::None),
      m_videoEnded(false),
      m_audioEnded(false),
      m_resetDone(ZTRef<ZTEvent>::adopt(new ZTEvent)),
      m_seeking(false),
      m_clock(std::make_unique<ZTReferenceTimeManagerQT>()),
      m_audioLock(ZTRef<ZTCriticalSection>::adopt(new ZTCriticalSection)),
      m_workerRunning(true),
      m_resetsExecuted(0),
      m_seekCalls(0),
      m_audioGeneration(0),
      m_freshPlace(true),
      m_soundBehindPicture(false),
      m_firstPacedPicture(true),
      m_soundHeldForPicture(false),
      m_firstSoundDeadline(),
      m_pendingReleases(0)
{
    // Outputs receive pictures through queued connections.
    qRegisterMetaType<const ZTVideoFrame *>("const ZTVideoFrame*");
    if (!start(nullptr))
        m_workerRunning.store(false);
}

ZTVideoPlayerControl::~ZTVideoPlayerControl()
{
    post(Type::Exit);
    join();
    ZTRef<ZTAudioPlayer> output;
    {
        ZTAutoLock lock(m_audioLock.get());
        output = ZTRef<ZTAudioPlayer>::adopt(m_audioOutput.exchange(nullptr));
    }
    // Outside the lock: closing the device waits for its callback, which
    // takes the lock.
    output.reset();
    waitForOutputReleases();
    {
        ZTAutoLock lock(m_frameLock.get());
        m_lastFrame.reset();
    }
    releaseHeldFrame();
}

void ZTVideoPlayerControl::setDelegate(ZTPlayerDelegate *delegate)
{
    m_delegate.store(delegate);
}

void ZTVideoPlayerControl::post(ZTPlayerRequestType type, int64_t argument)
{
    const auto request = ZTRef<ZTPlayerRequest>::adopt(new ZTPlayerRequest(type, argument));
    m_requestQueue->push(request.get());
}

template <typename Done>
void ZTVideoPlayerControl::postAndWait(ZTPlayerRequestType type, ZTEvent *wakeUp, Done done)
{
    std::shared_ptr<const std::atomic<bool>> gone;
    {
        // Only the queue may hold the request while we wait: its flag tells
        // when the worker has executed it or the queue has merged it away.
        const auto request = ZTRef<ZTWatchedPlayerRequest>::adopt(new ZTWatchedPlayerRequest(type));
        gone = request->goneFlag();
        m_requestQueue->push(request.get());
    }
    // The event only wakes us early; the conditions decide.
    while (!done() && !gone->load() && m_workerRunning.load())
        wakeUp->waitEvent(CallerWaitSliceMs);
}

void ZTVideoPlayerControl::setDataSource(ZTVideoPlayerDataSource *source)
{
    const int resetsBefore = m_resetsExecuted.load();
    postAndWait(Type::Reset, m_resetDone.get(), [&] { return m_resetsExecuted.load() != resetsBefore; });

    ZTRef<ZTAudioPlayer> oldOutput;
    {
        // Waits for a pull still running on the old source.
        ZTAutoLock lock(m_audioLock.get());
        m_dataSource.store(source);
        oldOutput = ZTRef<ZTAudioPlayer>::adopt(m_audioOutput.exchange(nullptr));
    }
    oldOutput.reset(); // outside the lock, which the closing device's callback takes
    m_position.store(0);
    m_reanchorClock.store(true);
    m_audioClockValid.store(false);
    m_state.store(State::None);
    m_seeking.store(false);
    m_videoEnded.store(false);
    m_audioEnded.store(false);
    // The worker is idle after the reset; its next request is the Step below.
    m_freshPlace = true;
    m_soundBehindPicture = false;
    m_soundHeldForPicture = false;

    if (source) {
        m_state.store(State::Paused);
        if (source->hasAudio()) {
            auto *output = new ZTAudioPlayerQT(&ZTVideoPlayerControl::audioFrameCallback, this);
            output->setVolume(m_volume.load());
            ZTAutoLock lock(m_audioLock.get());
            // Pulled blocks carry the count of placings, which earlier media's
            // seeks advanced: an output counting from 0 would drop them all.
            output->flush(m_audioGeneration);
            m_audioOutput.store(output);
        } else {
            m_audioEnded.store(true);
        }
    }
    if (m_state.load() != State::Playing)
        post(Type::Step);
}

int ZTVideoPlayerControl::play()
{
    if (!m_dataSource.load() || m_state.load() == State::Playing)
        return -1;
    post(Type::Play);
    return 0;
}

void ZTVideoPlayerControl::pause()
{
    if (!m_dataSource.load() || m_state.load() != State::Playing)
        return;
    postAndWait(Type::Pause, &m_pauseDone, [this] { return m_state.load() != State::Playing; });
}

void ZTVideoPlayerControl::stop()
{
    if (m_dataSource.load())
        post(Type::Stop);
}

int ZTVideoPlayerControl::seek(int64_t targetUs)
{
    if (!m_dataSource.load())
        return -1;
    m_seekCalls.fetch_add(1);
    m_seeking.store(true);
    post(Type::Seek, targetUs);
    return 0;
}

void ZTVideoPlayerControl::step()
{
    if (m_state.load() != State::Playing)
        post(Type::Step);
}

void ZTVideoPlayerControl::stepBackward()
{
    if (m_dataSource.load() && m_state.load() != State::Playing)
        post(Type::StepBack);
}

void ZTVideoPlayerControl::showAgain()
{
    // Stopped keeps its place at the start; playing shows new pictures anyway.
    if (m_state.load() != State::Paused)
        return;
    int64_t shown = 0;
    if (shownPictureTime(&shown))
        seek(shown);
}

void ZTVideoPlayerControl::setVolume(float gain)
{
    m_volume.store(gain);
    ZTAutoLock lock(m_audioLock.get());
    if (ZTAudioPlayer *output = m_audioOutput.load())
        output->setVolume(gain);
}

int64_t ZTVideoPlayerControl::position() const
{
    return m_position.load();
}

int ZTVideoPlayerControl::state() const
{
    return static_cast<int>(m_state.load());
}

int ZTVideoPlayerControl::saveSnapshot(const char *path)
{
    ZTRef<ZTVideoFrame> copy;
    {
        ZTAutoLock lock(m_frameLock.get());
        if (!m_lastFrame)
            return -1;
        copy = ZTRef<ZTVideoFrame>::adopt(new ZTVideoFrame(*m_lastFrame));
    }
    return ZTSnapshotWriter::save(copy.take(), path);
}

int ZTVideoPlayerControl::addOutput(int index)
{
    ZTAutoLock lock(m_outputsLock.get());
    if (index == -1) {
        // After a removal the count may name an index still in use.
        index = static_cast<int>(m_outputs.size());
        while (std::find(m_outputs.begin(), m_outputs.end(), index) != m_outputs.end())
            ++index;
    }
    m_outputs.push_back(index);
    return index;
}

void ZTVideoPlayerControl::deliverPictureOnShow(int index)
{
    // Held throughout, as a redraw does: a picture the worker presents
    // meanwhile reaches the output after this one, not before.
    ZTAutoLock frameLock(m_frameLock.get());
    if (!m_lastFrame)
        return;
    ZTAutoLock lock(m_outputsLock.get());
    const auto found = std::find(m_outputs.begin(), m_outputs.end(), index);
    if (found != m_outputs.end())
        deliverTo(m_lastFrame.get(), static_cast<size_t>(found - m_outputs.begin()));
}

void ZTVideoPlayerControl::removeOutput(int index)
{
    ZTAutoLock lock(m_outputsLock.get());
    const auto found = std::find(m_outputs.begin(), m_outputs.end(), index);
    if (found != m_outputs.end())
        m_outputs.erase(found);
}

// ---- worker -------------------------------------------------------------

void ZTVideoPlayerControl::run(void *)
{
    printf("excute \n");
    for (;;) {
        const auto request = ZTRef<ZTPlayerRequest>::adopt(m_requestQueue->pop());
        const ZTPlayerRequestType type = request->type();
        execute(type, request->argument());
        if (type == Type::Exit)
            break;
    }
    pauseAudioOutput();
    m_workerRunning.store(false);
}

void ZTVideoPlayerControl::execute(ZTPlayerRequestType type, int64_t argument)
{
    switch (type) {
    case Type::Play:
        handlePlay();
        break;
    case Type::Seek:
        handleSeek(argument);
        break;
    case Type::Stop:
        handleStop();
        break;
    case Type::Pause:
        handlePause();
        break;
    case Type::Redraw:
        handleRedraw();
        break;
    case Type::Step:
        handleStep();
        break;
    case Type::StepBack:
        handleStepBack();
        break;
    case Type::NextVideoFrame:
        handleNextVideoFrame();
        break;
    case Type::Reset:
        handleReset();
        break;
    case Type::Exit:
        break;
    }
}

void ZTVideoPlayerControl::handlePlay()
{
    printf("info:play operation\n");
    {
        ZTAutoLock lock(m_endLock.get());
        m_endNotified = false;
    }
    if (ZTPlayerDelegate *delegate = m_delegate.load())
        delegate->onPlayStarted(this);
    m_state.store(State::Playing);
    // Both flags are refreshed before the end check, so flags left over from
    // an earlier run never end media that still has something to play.
    refreshEndedFlags();
    catchUpAudio();
    // Without an audio clock the wall clock restarts where the picture
    // stopped; the time spent paused must not be caught up.
    if (!m_audioClockValid.load() && !m_reanchorClock.load())
        m_clock->setTime(m_position.load());
    ZTAudioPlayer *output = m_audioOutput.load();
    // A place whose first picture is still to come (a seek just made) holds
    // the sound until that picture is in.
    m_soundHeldForPicture = m_freshPlace && !m_videoEnded.load();
    if (!m_audioEnded.load() && output && !m_soundHeldForPicture)
        output->resume();
    m_firstPacedPicture = true;
    if (!m_videoEnded.load())
        post(Type::NextVideoFrame);
    checkEnd();
}

void ZTVideoPlayerControl::releaseHeldSound()
{
    if (!m_soundHeldForPicture)
        return;
    m_soundHeldForPicture = false;
    ZTAudioPlayer *output = m_audioOutput.load();
    if (m_state.load() == State::Playing && !m_audioEnded.load() && output)
        output->resume();
}

void ZTVideoPlayerControl::refreshEndedFlags()
{
    ZTVideoPlayerDataSource *source = m_dataSource.load();
    m_audioEnded.store(!(source && source->hasAudio() && m_audioOutput.load()));
    m_videoEnded.store(!(source && source->hasVideo()));
}

void ZTVideoPlayerControl::handleSeek(int64_t target)
{
    // Seeking lasts until the source has moved (the audio path may report
    // its old place until then), and longer when another seek came since.
    const int seeksBefore = m_seekCalls.load();
    const auto doneSeeking = [&] {
        if (m_seekCalls.load() == seeksBefore)
            m_seeking.store(false);
    };
    ZTVideoPlayerDataSource *source = m_dataSource.load();
    if (!source) {
        doneSeeking();
        return;
    }
    // A length of 0 or less is not known: nothing lies beyond it.
    const int64_t length = source->videoDuration();
    if (length <= 0 || target < length) {
        const bool placed = placeSource(source, target);
        doneSeeking();
        if (!placed) {
            printf("seek 失败");
            return;
        }
        m_position.store(target);
        releaseHeldFrame();
        const bool videoHadEnded = m_videoEnded.load();
        refreshEndedFlags();
        if (source->hasVideo())
            post(Type::Step);
        const State state = m_state.load();
        if (state == State::Playing && !m_videoEnded.load()) {
            pauseAudioOutput();
            m_soundHeldForPicture = true;
        }
        if (state == State::Stopped)
            m_state.store(State::Paused);
        else if (state == State::Playing && videoHadEnded && !m_videoEnded.load())
            post(Type::NextVideoFrame); // the end had stopped the picture chain
        return;
    }
    doneSeeking();
    m_state.store(State::Stopped);
    post(Type::Stop);
    const int64_t end = source->videoDuration();
    m_position.store(end);
    if (ZTPlayerDelegate *delegate = m_delegate.load())
        delegate->onPlayProgress(this, end);
}

void ZTVideoPlayerControl::handleStop()
{
    printf("info:stop operation\n");
    m_soundHeldForPicture = false;
    if (ZTAudioPlayer *output = m_audioOutput.load()) {
        output->pause();
        output->stop();
    }
    // A Stop may have replaced a queued Seek, which will never clear this.
    const int seeksBefore = m_seekCalls.load();
    m_position.store(0);
    releaseHeldFrame();
    if (ZTVideoPlayerDataSource *source = m_dataSource.load())
        placeSource(source, 0);
    if (m_seekCalls.load() == seeksBefore)
        m_seeking.store(false);
    m_audioClockValid.store(false);
    m_reanchorClock.store(true);
    m_state.store(State::Stopped);
    if (ZTPlayerDelegate *delegate = m_delegate.load())
        delegate->onPlayEnded(this);
    handleStep();
}

void ZTVideoPlayerControl::handlePause()
{
    printf("info:pause operation\n");
    pauseAudioOutput();
    m_soundHeldForPicture = false;
    m_state.store(State::Paused);
    m_pauseDone.setEvent();
    if (ZTPlayerDelegate *delegate = m_delegate.load())
        delegate->onPlayPaused(this);
}

void ZTVideoPlayerControl::handleReset()
{
    printf("resetOperation \n");
    ZTRef<ZTAudioPlayer> output;
    {
        ZTAutoLock lock(m_audioLock.get());
        output = ZTRef<ZTAudioPlayer>::adopt(m_audioOutput.exchange(nullptr));
    }
    if (output) {
        output->pause();
        output->close();
        // Closing a device waits for its callback; never on the worker.
        releaseOutputLater(std::move(output));
    }
    releaseHeldFrame();
    if (ZTPlayerDelegate *delegate = m_delegate.load())
        delegate->onPlayPaused(this);
    m_resetsExecuted.fetch_add(1);
    m_resetDone->setEvent();
    printf("setEvent \n");
}

void ZTVideoPlayerControl::handleRedraw()
{
    ZTAutoLock lock(m_frameLock.get());
    present(m_lastFrame.get(), false);
}

void ZTVideoPlayerControl::handleStep()
{
    ZTRef<ZTVideoFrame> frame;
    const Fetch fetched = fetchNextPicture(&frame);
    if (fetched == Fetch::Yielded)
        return;
    releaseHeldSound();
    const bool fresh = m_freshPlace;
    m_freshPlace = false;
    if (!frame) {
        // Stepping past the last picture keeps it on show; only a place
        // without any picture (new media without video) clears the outputs.
        ZTAutoLock lock(m_frameLock.get());
        if (fresh || !m_lastFrame)
            present(nullptr, true);
        return;
    }
    if (m_reanchorClock.load())
        m_clock->setTime(frame->presentationTime());
    // A picture stepped to leaves the sound where it was.
    if (!fresh)
        m_soundBehindPicture = true;
    present(frame.get(), true);
}

void ZTVideoPlayerControl::handleStepBack()
{
    ZTVideoPlayerDataSource *source = m_dataSource.load();
    if (!source || m_state.load() == State::Playing)
        return;
    int64_t shown = 0;
    // The picture on show just before this one's time: the previous one.
    if (!shownPictureTime(&shown) || shown <= 0 || !placeSource(source, shown - 1))
        return;
    releaseHeldFrame();
    refreshEndedFlags();
    if (m_state.load() == State::Stopped)
        m_state.store(State::Paused);
    handleStep();
}

bool ZTVideoPlayerControl::shownPictureTime(int64_t *timeUs)
{
    ZTAutoLock lock(m_frameLock.get());
    if (!m_lastFrame)
        return false;
    *timeUs = m_lastFrame->presentationTime();
    return true;
}

bool ZTVideoPlayerControl::placeSource(ZTVideoPlayerDataSource *source, int64_t target)
{
    {
        // Waits for a pull still decoding at the old place; the blocks it
        // and the output hold are of an older generation from here on.
        ZTAutoLock lock(m_audioLock.get());
        if (source->seekTo(target) != 0)
            return false;
        ++m_audioGeneration;
        if (ZTAudioPlayer *output = m_audioOutput.load())
            output->flush(m_audioGeneration);
    }
    m_audioClockValid.store(false);
    m_reanchorClock.store(true);
    m_freshPlace = true;
    m_soundBehindPicture = false;
    m_firstPacedPicture = true;
    return true;
}

void ZTVideoPlayerControl::catchUpAudio()
{
    ZTVideoPlayerDataSource *source = m_dataSource.load();
    if (!m_soundBehindPicture || !source || !source->hasAudio())
        return;
    int64_t shown = 0;
    // The picture on show comes again from the new place, with its sound.
    if (shownPictureTime(&shown) && placeSource(source, shown)) {
        releaseHeldFrame();
        m_position.store(shown);
    }
}

bool ZTVideoPlayerControl::audioClock(int64_t *timeUs)
{
    if (m_audioEnded.load() || m_state.load() != State::Playing)
        return false;
    // Only the worker replaces the output while a source is loaded, so it
    // may use it without the audio lock (which a slow decode may hold).
    ZTAudioPlayer *output = m_audioOutput.load();
    if (!output || !output->heardTime(timeUs))
        return false;
    m_audioClockValid.store(true);
    m_position.store(*timeUs);
    return true;
}

void ZTVideoPlayerControl::handleNextVideoFrame()
{
    ZTRef<ZTVideoFrame> frame;
    const Fetch fetched = fetchNextPicture(&frame);
    m_freshPlace = false;
    if (fetched != Fetch::Yielded)
        releaseHeldSound();
    if (fetched == Fetch::Ended) {
        m_videoEnded.store(true);
        checkEnd();
        return;
    }
    if (fetched == Fetch::Picture) {
        const int64_t frameTime = frame->presentationTime();
        if (m_reanchorClock.load()) {
            m_clock->setTime(frameTime);
            m_reanchorClock.store(false);
            m_firstSoundDeadline = std::chrono::steady_clock::now() + FirstSoundWait;
        }
        bool show = false;
        switch (waitUntilDue(frameTime, &show)) {
        case WaitOutcome::Waited:
            if (show) {
                present(frame.get(), true);
                m_firstPacedPicture = false;
            }
            break;
        case WaitOutcome::SeekArrived:
            break; // the seek replaces this picture
        case WaitOutcome::RequestArrived:
            holdFrame(frame.get());
            break;
        }
        frame.reset();
    }
    const State state = m_state.load();
    if (state != State::Paused && state != State::Stopped)
        post(Type::NextVideoFrame);
}

ZTVideoPlayerControl::WaitOutcome ZTVideoPlayerControl::waitUntilDue(int64_t frameTime, bool *show)
{
    *show = false;
    // A picture fetched while a seek is pending belongs to the old place.
    if (m_seeking.load())
        return WaitOutcome::SeekArrived;
    const WaitOutcome sound = waitForFirstSound(frameTime);
    if (sound != WaitOutcome::Waited)
        return sound;
    int64_t wait = 0;
    for (;;) {
        int64_t reference = 0;
        if (!audioClock(&reference))
            reference = m_clock->time();
        wait = frameTime - reference;
        *show = true;
        if (wait < 0) {
            if (-wait > DiscardThresholdUs && !m_firstPacedPicture) {
                printf("slow(discard)--%lf\n", static_cast<double>(wait) / 1000000);
                *show = false;
            }
            wait = 0;
        }
        if (wait <= LongestSingleWaitUs)
            break;
        m_sleepEvent->waitEvent(WaitSliceMs);
        if (m_seeking.load())
            return WaitOutcome::SeekArrived;
        // Pause, stop and unloading must not wait for a picture that is
        // still far away (a broken time stamp can put it hours ahead).
        if (m_requestQueue->count() > 0)
            return WaitOutcome::RequestArrived;
    }
    const auto sleepMs = static_cast<int64_t>(static_cast<double>(wait) / 1000000.0 * 1000.0);
    if (sleepMs > 0)
        m_sleepEvent->waitEvent(static_cast<uint32_t>(sleepMs));
    return WaitOutcome::Waited;
}

ZTVideoPlayerControl::WaitOutcome ZTVideoPlayerControl::waitForFirstSound(int64_t frameTime)
{
    // Until the first sample is heard there is no audio clock, and pictures
    // paced by the wall clock would run the device's latency ahead of their
    // sound at every start. Bounded, for sound that begins later in the file
    // than the pictures or never comes: after that the wall clock goes on.
    int64_t heard = 0;
    bool waited = false;
    while (!m_audioEnded.load() && m_audioOutput.load() && !audioClock(&heard)) {
        if (std::chrono::steady_clock::now() >= m_firstSoundDeadline) {
            if (waited)
                m_clock->setTime(frameTime);
            break;
        }
        waited = true;
        m_sleepEvent->waitEvent(FirstSoundSliceMs);
        if (m_seeking.load())
            return WaitOutcome::SeekArrived;
        if (m_requestQueue->count() > 0)
            return WaitOutcome::RequestArrived;
    }
    return WaitOutcome::Waited;
}

ZTVideoPlayerControl::Fetch ZTVideoPlayerControl::fetchNextPicture(ZTRef<ZTVideoFrame> *out)
{
    out->reset();
    if (m_heldFrame) {
        *out = std::move(m_heldFrame);
        return Fetch::Picture;
    }
    ZTVideoPlayerDataSource *source = m_dataSource.load();
    if (!source)
        return Fetch::Ended;
    for (int misses = 1;; ++misses) {
        ZTVideoFrame *pulled = nullptr;
        const int result = source->nextVideoFrame(&pulled);
        auto frame = ZTRef<ZTVideoFrame>::adopt(pulled);
        if (frame && result != ZTPullResult::NothingNow) {
            if (result == ZTPullResult::Ended)
                printf("Info:video end\n");
            *out = std::move(frame);
            return Fetch::Picture;
        }
        frame.reset(); // "nothing this time" carries no picture
        if (result == ZTPullResult::Frame) {
            printf("Warning:next video failed 2\n");
        } else if (result == ZTPullResult::NothingNow) {
            printf("Warning:next video failed\n");
        } else {
            if (result == ZTPullResult::Ended)
                printf("Info:video end\n");
            return Fetch::Ended;
        }
        if (misses >= ImmediateRetries) {
            if (m_requestQueue->count() > 0)
                return Fetch::Yielded;
            m_sleepEvent->waitEvent(RetryPauseMs);
        }
    }
}

void ZTVideoPlayerControl::present(ZTVideoFrame *frame, bool keepAsLast)
{
    // Kept before any output hears of it: an output that saves a snapshot
    // as soon as a picture reaches it must get that picture, not the one
    // before.
    if (keepAsLast) {
        ZTAutoLock lock(m_frameLock.get());
        m_lastFrame = ZTRef<ZTVideoFrame>::share(frame);
    }
    deliver(frame);
    if (frame && (m_audioEnded.load() || m_state.load() != State::Playing)) {
        const int64_t time = frame->presentationTime();
        m_position.store(time);
        ZTPlayerDelegate *delegate = m_delegate.load();
        if (delegate && !m_seeking.load())
            delegate->onPlayProgress(this, time);
    }
}

void ZTVideoPlayerControl::deliver(ZTVideoFrame *frame)
{
    ZTAutoLock lock(m_outputsLock.get());
    for (size_t ordinal = 0; ordinal < m_outputs.size(); ++ordinal)
        deliverTo(frame, ordinal);
}

void ZTVideoPlayerControl::deliverTo(ZTVideoFrame *frame, size_t ordinal)
{
    const int index = m_outputs[ordinal];
    if (!frame) {
        emit gotFrame(nullptr, index);
        return;
    }
    ZTPlayerDelegate *delegate = m_delegate.load();
    ZTVideoFrame *offered = nullptr;
    const int answer = delegate ? delegate->onVideoFrame(this, frame, &offered, static_cast<int>(ordinal)) : -1;
    auto replacement = ZTRef<ZTVideoFrame>::adopt(offered); // dropped unless taken
    // The emitted reference belongs to the receiver (see gotFrame).
    if (answer == 0 && replacement) {
        emit gotFrame(replacement.take(), index);
        return;
    }
    emit gotFrame(ZTRef<ZTVideoFrame>::share(frame).take(), index);
}

void ZTVideoPlayerControl::checkEnd()
{
    if (!m_videoEnded.load() || !m_audioEnded.load())
        return;
    pauseAudioOutput();
    bool report = false;
    {
        ZTAutoLock lock(m_endLock.get());
        if (!m_endNotified) {
            m_state.store(State::Stopped);
            m_endNotified = true;
            report = true;
        }
    }
    ZTPlayerDelegate *delegate = m_delegate.load();
    if (report && delegate)
        delegate->onPlayEnded(this);
}

void ZTVideoPlayerControl::holdFrame(ZTVideoFrame *frame)
{
    m_heldFrame = ZTRef<ZTVideoFrame>::share(frame);
}

void ZTVideoPlayerControl::releaseHeldFrame()
{
    m_heldFrame.reset();
}

void ZTVideoPlayerControl::pauseAudioOutput()
{
    if (ZTAudioPlayer *output = m_audioOutput.load())
        output->pause();
}

// ---- audio path (audio device thread) -----------------------------------

void ZTVideoPlayerControl::audioFrameCallback(void *user, ZTAudioFrame **out, uint32_t *generation)
{
    static_cast<ZTVideoPlayerControl *>(user)->pullAudioFrame(out, generation);
}

void ZTVideoPlayerControl::pullAudioFrame(ZTAudioFrame **out, uint32_t *generation)
{
    ZTAutoLock lock(m_audioLock.get());
    *generation = m_audioGeneration;
    ZTVideoPlayerDataSource *source = m_dataSource.load();
    if (!source)
        return;
    auto frame = ZTRef<ZTAudioFrame>::adopt(nextAudioFrame(source));
    if (!frame)
        return;
    ZTPlayerDelegate *delegate = m_delegate.load();
    if (delegate) {
        ZTAudioFrame *offered = nullptr;
        const int answer = delegate->onAudioFrame(this, frame.get(), &offered);
        // A different frame offered carries a reference, whether it is
        // played or not; frame itself handed back carries none.
        auto replacement = ZTRef<ZTAudioFrame>::adopt(offered != frame.get() ? offered : nullptr);
        if (answer == 0 && replacement)
            frame = std::move(replacement);
    }
    // The reference passes to the audio output.
    *out = frame.take();
    // The position is what is heard now, not the block handed out.
    int64_t heard = 0;
    ZTAudioPlayer *output = m_audioOutput.load();
    if (!output || !output->heardTime(&heard))
        return;
    m_audioClockValid.store(true);
    m_position.store(heard);
    if (delegate && !m_seeking.load())
        delegate->onPlayProgress(this, heard);
}

ZTAudioFrame *ZTVideoPlayerControl::nextAudioFrame(ZTVideoPlayerDataSource *source)
{
    for (int misses = 1; misses <= ImmediateRetries; ++misses) {
        ZTAudioFrame *pulled = nullptr;
        const int result = source->nextAudioFrame(&pulled);
        auto frame = ZTRef<ZTAudioFrame>::adopt(pulled);
        if (frame && result != ZTPullResult::NothingNow)
            return frame.take();
        frame.reset();
        if (result == ZTPullResult::Frame) {
            printf("Warning:next audio failed\n");
        } else if (result != ZTPullResult::NothingNow) {
            endAudio();
            return nullptr;
        }
    }
    // The device plays a short silence and asks again: its thread must
    // return now and then, or the device could never be closed.
    return nullptr;
}

void ZTVideoPlayerControl::endAudio()
{
    m_audioEnded.store(true);
    // Pictures still to come are paced by the wall clock from here on.
    if (m_audioClockValid.load()) {
        m_audioClockValid.store(false);
        m_reanchorClock.store(true);
    }
    checkEnd();
}

// ---- old audio outputs ------------------------------------------------------

void ZTVideoPlayerControl::releaseOutputLater(ZTRef<ZTAudioPlayer> output)
{
    {
        std::lock_guard<std::mutex> guard(m_releaseMutex);
        ++m_pendingReleases;
    }
    auto job = std::make_unique<OutputRelease>(OutputRelease{this, std::move(output)});
    if (ZTThread::startDetached(&ZTVideoPlayerControl::releaseOutputDetached, job.get())) {
        job.release(); // the thread's now
        return;
    }
    // No thread to spare: released here, or the control's end would wait
    // for it forever. The device was closed already.
    releaseOutputDetached(job.release());
}

void ZTVideoPlayerControl::releaseOutputDetached(void *job)
{
    std::unique_ptr<OutputRelease> release(static_cast<OutputRelease *>(job));
    release->output.reset();
    release->control->outputReleased();
}

void ZTVideoPlayerControl::outputReleased()
{
    std::lock_guard<std::mutex> guard(m_releaseMutex);
    --m_pendingReleases;
    m_releaseFinished.notify_all();
}

void ZTVideoPlayerControl::waitForOutputReleases()
{
    std::unique_lock<std::mutex> lock(m_releaseMutex);
    m_releaseFinished.wait(lock, [this] { return m_pendingReleases == 0; });
}
