#pragma once

#include "ZTEvent.h"
#include "ZTPlayerRequestType.h"
#include "ZTPlayerState.h"
#include "ZTRef.h"
#include "ZTThread.h"
#include "ZTVideoFrame.h"

#include <QMetaType>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class ZTAudioFrame;
class ZTAudioPlayer;
class ZTCriticalSection;
class ZTPlayerDelegate;
class ZTPlayerRequestQueue;
class ZTReferenceTimeManager;
class ZTVideoPlayerDataSource;

// The playback engine. Commands become requests that one worker thread
// executes in order; the worker fetches pictures from the data source, paces
// each against the audio clock (the time of the sample being heard now, as
// the audio output tells it) or, without one, a monotonic wall clock, and
// hands every due picture to the registered outputs through gotFrame. Audio
// is pulled by the audio output's own thread through pullAudioFrame. Events
// go to the delegate.
//
// Created with one reference; end it with release() (or let its QObject
// parent delete it, but not both). The data source is not retained: keep it
// alive until another one is loaded or the control is gone.
class ZTVideoPlayerControl : public QObject, public ZTThread {
    Q_OBJECT

public:
    // A picture later than this is dropped instead of shown, unless it is
    // the first since playback started or the media moved.
    static constexpr int64_t DiscardThresholdUs = 100000;
    // Waits longer than this are cut into slices, so that a seek or another
    // command is noticed.
    static constexpr int64_t LongestSingleWaitUs = 1000000;
    static constexpr int64_t WaitSliceUs = static_cast<int64_t>(1000000 * 0.1);

    explicit ZTVideoPlayerControl(QObject *parent = nullptr);
    ~ZTVideoPlayerControl() override;

    // Not owned.
    void setDelegate(ZTPlayerDelegate *delegate);
    // Replaces the media (null unloads it) and puts its first picture on the
    // outputs; returns once the worker has dropped the old audio output.
    void setDataSource(ZTVideoPlayerDataSource *source);
    // -1 without a source or while playing; otherwise 0 and playback starts.
    int play();
    // Returns once playback is paused, or once nothing will pause it any
    // more (the request was merged away, playback ended, the worker is gone).
    void pause();
    void stop();
    // -1 without a source; otherwise 0 and the worker moves there.
    int seek(int64_t targetUs);
    // Shows the next picture unless playing.
    void step();
    // Shows the picture before the one on show unless playing (decoding
    // from the key frame before it).
    void stepBackward();
    // Shows the picture on show again, through the filters as they are now
    // (a seek to its time), while paused: the picture then changes its turn
    // or its subtitle without moving on.
    void showAgain();
    void setVolume(float gain);
    int64_t position() const;
    int state() const;
    // Saves the last presented picture (UTF-8 path, format from the suffix):
    // 0 written, 1 failed, -1 when no picture has been presented yet.
    int saveSnapshot(const char *path);
    // Registers an output; index -1 takes the current number of outputs (or
    // the next index not in use).
    // Returns the index that gotFrame will carry for it.
    int addOutput(int index);
    // Emits the picture on show, if any, to the registered output `index`:
    // a late output (a window made after its media was loaded) shows it at
    // once rather than nothing until the next picture.
    void deliverPictureOnShow(int index);
    // Unregisters one output with this index. When it returns, no delivery
    // to it is under way and none will start, so a receiver that goes away
    // afterwards has every picture addressed to it already queued.
    void removeOutput(int index);
    // The audio output's frame callback: the next audio frame in *out, or
    // *out left null when there is nothing to play now; *generation is the
    // placing of the media the frame belongs to (see ZTAudioPlayer::flush).
    void pullAudioFrame(ZTAudioFrame **out, uint32_t *generation);

    // Borrowed; for diagnostics and tests.
    ZTPlayerRequestQueue *requestQueue() const { return m_requestQueue.get(); }
    ZTAudioPlayer *audioOutput() const { return m_audioOutput.load(); }

    void run(void *argument) override;

signals:
    // Emitted on the worker once per registered output for each presented
    // picture (null: clear the picture), and on the caller's thread by
    // deliverPictureOnShow(): a direct receiver must be safe on either. A non-null frame carries one
    // reference that belongs to the receiver whose index matches; that
    // receiver releases it, every other one ignores the emission.
    void gotFrame(const ZTVideoFrame *frame, int index);

private:
    enum class Fetch { Picture, Ended, Yielded };
    enum class WaitOutcome { Waited, SeekArrived, RequestArrived };

    ZTVideoPlayerControl(const ZTVideoPlayerControl &) = delete;
    ZTVideoPlayerControl &operator=(const ZTVideoPlayerControl &) = delete;

    void post(ZTPlayerRequestType type, int64_t argument = 0);
    // Posts a request of type and waits until done() holds, the request is
    // gone (executed or merged away) or the worker has ended.
    template <typename Done>
    void postAndWait(ZTPlayerRequestType type, ZTEvent *wakeUp, Done done);
    void execute(ZTPlayerRequestType type, int64_t argument);

    void handlePlay();
    // Lets held sound go once the first picture at the new place is in.
    void releaseHeldSound();
    void handleSeek(int64_t target);
    void handleStop();
    void handlePause();
    void handleReset();
    void handleRedraw();
    void handleStep();
    void handleStepBack();
    void handleNextVideoFrame();

    // Moves the source to target with the audio path held off, so that no
    // block decoded before the move is played or moves the clock after it.
    bool placeSource(ZTVideoPlayerDataSource *source, int64_t target);
    // The audio clock, when audio plays and has been heard since the last
    // placing; worker only.
    bool audioClock(int64_t *timeUs);
    // After frame steps the sound lags the picture: both start again from
    // the picture on show.
    void catchUpAudio();
    // The time of the picture on show; false before the first.
    bool shownPictureTime(int64_t *timeUs);

    Fetch fetchNextPicture(ZTRef<ZTVideoFrame> *frame);
    WaitOutcome waitUntilDue(int64_t frameTime, bool *show);
    WaitOutcome waitForFirstSound(int64_t frameTime);
    void present(ZTVideoFrame *frame, bool keepAsLast);
    void deliver(ZTVideoFrame *frame);
    // To the output at `ordinal` of m_outputs, through the delegate; under
    // m_outputsLock.
    void deliverTo(ZTVideoFrame *frame, size_t ordinal);
    void checkEnd();
    void refreshEndedFlags();
    void holdFrame(ZTVideoFrame *frame);
    void releaseHeldFrame();
    void pauseAudioOutput();
    ZTAudioFrame *nextAudioFrame(ZTVideoPlayerDataSource *source);
    void endAudio();

    static void audioFrameCallback(void *user, ZTAudioFrame **out, uint32_t *generation);
    static void releaseOutputDetached(void *job);
    void releaseOutputLater(ZTRef<ZTAudioPlayer> output);
    void outputReleased();
    void waitForOutputReleases();

    // Locks and events: created in the constructor, released with the
    // control; each one is safe to use from any thread.
    //
    // Atomic, any thread; the delegate must outlive its registration.
    std::atomic<ZTPlayerDelegate *> m_delegate;
    // Atomic, any thread.
    std::atomic<int64_t> m_position;
    // Atomic, any thread.
    std::atomic<float> m_volume;
    // Atomic, any thread; not owned. Replaced only under m_audioLock, so a
    // pull that holds the lock keeps the source it loaded.
    std::atomic<ZTVideoPlayerDataSource *> m_dataSource;
    // Owns one reference. Replaced only under m_audioLock (setDataSource,
    // Reset and the destructor); the worker uses it without the lock while
    // a source is loaded, since only a Reset it runs itself replaces it then.
    std::atomic<ZTAudioPlayer *> m_audioOutput;
    // Worker only (the waits between pictures).
    ZTRef<ZTEvent> m_sleepEvent;
    // Guarded by m_outputsLock.
    std::vector<int32_t> m_outputs;
    // The last presented picture, one reference. Guarded by m_frameLock.
    ZTRef<ZTVideoFrame> m_lastFrame;
    // Guarded by m_endLock.
    bool m_endNotified;
    ZTRef<ZTCriticalSection> m_endLock;
    // Atomic, any thread.
    std::atomic<bool> m_audioClockValid;
    ZTRef<ZTCriticalSection> m_frameLock;
    ZTRef<ZTCriticalSection> m_outputsLock;
    // Atomic, any thread.
    std::atomic<bool> m_reanchorClock;
    // Locked inside; callers push, the worker pops.
    ZTRef<ZTPlayerRequestQueue> m_requestQueue;
    // Atomic, any thread: callers read it to refuse commands; the worker,
    // the audio path's end check and setDataSource write it.
    std::atomic<ZTPlayerState> m_state;
    // Atomic, any thread.
    std::atomic<bool> m_videoEnded;
    std::atomic<bool> m_audioEnded;
    // Set by the worker when a Reset is done; setDataSource waits on it.
    ZTRef<ZTEvent> m_resetDone;
    // Set by the worker when a Pause is done; pause() waits on it.
    ZTEvent m_pauseDone;
    // Atomic, any thread.
    std::atomic<bool> m_seeking;
    // Worker only.
    std::unique_ptr<ZTReferenceTimeManager> m_clock;

    // Serialises the audio path's use of the data source with replacing the
    // source and the audio output, so no pull runs on a source the caller
    // may already have destroyed.
    ZTRef<ZTCriticalSection> m_audioLock;
    // A fetched picture set aside when a command arrived while it was still
    // far from due; the next Step or NextVideoFrame presents it. Worker only.
    ZTRef<ZTVideoFrame> m_heldFrame;
    // Atomic, any thread: false once the worker has left its loop.
    std::atomic<bool> m_workerRunning;
    // Atomic, any thread: counts the Resets the worker has executed.
    std::atomic<int> m_resetsExecuted;
    // Counts seek calls, so that a Seek or Stop handler clears seeking
    // only when no other seek was asked for meanwhile. Atomic, any thread.
    std::atomic<int> m_seekCalls;
    // Counts the placings of the media; the audio output drops what it holds
    // of an earlier one. Guarded by m_audioLock.
    uint32_t m_audioGeneration;
    // Worker only (and setDataSource, while the worker is idle after the
    // Reset it waited for): the next picture is the first at a new place;
    // pictures stepped to after it have left the sound behind.
    bool m_freshPlace;
    bool m_soundBehindPicture;
    // Worker only: the next paced picture is the first since playback
    // started or the media moved. It is shown however late it is: what is on
    // screen is older still, or of another place, and the sound may have run
    // on while it was decoded.
    bool m_firstPacedPicture;
    // Worker only: the sound is held (its output paused while playing) until
    // the first picture at a new place is decoded. Decoding from a key frame
    // far before a seek's target can take most of a second; sound running on
    // meanwhile would leave every picture after it late, and dropped.
    bool m_soundHeldForPicture;
    // Worker only: until when pictures wait for the first sound after the
    // clock was last set to a picture.
    std::chrono::steady_clock::time_point m_firstSoundDeadline;
    // Old audio outputs still being closed on their own threads; their
    // device callbacks call back into this object until they are gone.
    std::mutex m_releaseMutex;
    std::condition_variable m_releaseFinished;
    // Guarded by m_releaseMutex.
    int m_pendingReleases;
};

Q_DECLARE_METATYPE(const ZTVideoFrame *)
