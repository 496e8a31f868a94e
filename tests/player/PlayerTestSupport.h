#pragma once

// Shared pieces of the player tests: real frames with chosen times, a data
// source that plays a script of them, a delegate that records every event,
// and a scope that points SDL's audio at a chosen driver.

#include "ZTPlayerDelegate.h"
#include "ZTVideoPlayerDataSource.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class ZTAudioFrame;
class ZTVideoFrame;

// Frames of the player tests count themselves, so a test sees every one die.
extern std::atomic<int> liveTestFrames;

// A small picture whose presentationTime() is exactly timeUs (or as close as
// single precision allows; exactTime() tells).
ZTVideoFrame *makeVideoFrame(int64_t timeUs, int width = 16, int height = 16);
// timeUs of a picture or audio block is exactly representable.
bool exactTime(int64_t timeUs);
// Signed 16-bit interleaved stereo at 44 100 Hz, every sample set to value.
ZTAudioFrame *makeAudioFrame(int64_t timeUs, int samples, int16_t value);
// Interleaved signed 16-bit stereo samples at 44 100 Hz, taken from values.
ZTAudioFrame *makeS16Frame(const std::vector<int16_t> &values);

// Polls until condition holds; false after the safety limit (a hang guard,
// not a speed requirement).
bool waitUntil(const std::function<bool()> &condition, int limitMs = 30000);
int64_t steadyUs();

// A data source that plays a script: pictures at the given times, audio
// blocks of AudioBlockSamples covering audioLengthUs. Seeks go to the last
// picture at or before the target (and the audio block containing it).
class ScriptedSource : public ZTVideoPlayerDataSource {
public:
    static constexpr int AudioBlockSamples = 1024;
    static constexpr int16_t AudioLevel = 1000;

    ScriptedSource(std::vector<int64_t> pictureTimes, int64_t audioLengthUs, int64_t durationUs);
    // Pictures every intervalUs over lengthUs, audio of audioLengthUs (0: none).
    static std::vector<int64_t> evenTimes(int64_t lengthUs, int64_t intervalUs);
    static int64_t audioBlockUs();

    ZTAudioDescription *audioDescription() override;
    int64_t audioDuration() override { return m_audioLength; }
    int nextAudioFrame(ZTAudioFrame **frame) override;
    int seekTo(int64_t timeUs) override;
    bool hasAudio() override { return m_audioLength > 0; }
    int64_t videoDuration() override { return m_duration; }
    int nextVideoFrame(ZTVideoFrame **frame) override;
    bool hasVideo() override { return !m_pictureTimes.empty(); }
    int64_t duration() override { return m_duration; }
    ZTVideoDescription *videoDescription() override { return nullptr; }
    float frameRate() override { return 25.0f; }

    // Picture fetches from number `fromFetch` on (1-based) wait until open.
    void closeGate(int fromFetch);
    void openGate();
    // Lets the fetch waiting at the gate through; the next one waits again.
    void passOneAtGate();
    bool fetchWaitingAtGate() const { return m_waitingAtGate.load(); }
    // A slow audio decoder: while closed, an audio fetch takes its block and
    // then waits until the gate opens, so a seek made meanwhile finds a
    // block of the old place on its way out.
    void closeAudioGate();
    void openAudioGate();
    bool audioWaitingAtGate() const { return m_audioWaitingAtGate.load(); }
    // Replace the normal answers.
    std::function<int(ZTVideoFrame **)> videoOverride;
    std::function<int(ZTAudioFrame **)> audioOverride;
    int seekResult = 0;

    int pictureFetches() const { return m_pictureFetches.load(); }
    int picturesHandedOut() const { return m_picturesHandedOut.load(); }
    int audioCalls() const { return m_audioCalls.load(); }
    int audioBlocksHandedOut() const { return m_audioHandedOut.load(); }
    int audioBlockCount() const;
    bool audioAtEnd();
    std::vector<int64_t> seekTargets();
    int64_t lastSeekAtUs() const { return m_lastSeekAt.load(); }

private:
    const std::vector<int64_t> m_pictureTimes;
    const int64_t m_audioLength;
    const int64_t m_duration;
    std::mutex m_mutex;
    size_t m_nextPicture = 0;
    int m_nextAudioBlock = 0;
    std::vector<int64_t> m_seekTargets;
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    int m_gateFrom = 0;
    std::atomic<bool> m_waitingAtGate{false};
    bool m_audioGateClosed = false;
    std::atomic<bool> m_audioWaitingAtGate{false};
    std::atomic<int> m_pictureFetches{0};
    std::atomic<int> m_picturesHandedOut{0};
    std::atomic<int> m_audioCalls{0};
    std::atomic<int> m_audioHandedOut{0};
    std::atomic<int64_t> m_lastSeekAt{0};
};

// Records the player's events in order, with their arrival times.
class RecordingDelegate : public ZTPlayerDelegate {
public:
    enum Kind { Started, Ended, Paused, Progress };
    struct Event {
        Kind kind;
        int64_t value;
        int64_t atUs;
    };

    void onPlayStarted(ZTVideoPlayerControl *) override { record(Started, 0); }
    void onPlayEnded(ZTVideoPlayerControl *) override { record(Ended, 0); }
    void onPlayPaused(ZTVideoPlayerControl *) override { record(Paused, 0); }
    void onPlayProgress(ZTVideoPlayerControl *, int64_t positionUs) override { record(Progress, positionUs); }
    int onVideoFrame(ZTVideoPlayerControl *, const ZTVideoFrame *, ZTVideoFrame **, int) override { return -1; }
    int onAudioFrame(ZTVideoPlayerControl *, ZTAudioFrame *, ZTAudioFrame **) override { return 0; }

    int count(Kind kind);
    std::vector<Event> events();
    std::vector<int64_t> progressValues();
    bool waitFor(Kind kind, int atLeast = 1);

private:
    void record(Kind kind, int64_t value);

    std::mutex m_mutex;
    std::vector<Event> m_events;
};

// Points SDL's audio at a driver for the scope's lifetime: "disk" writes
// what would be heard to file() in real time (or faster with a delay in
// milliseconds per device period). SDL is shut down at the end, so the next
// scope starts from a clean state; every audio output must be gone by then.
class SdlAudioScope {
public:
    explicit SdlAudioScope(const char *driver, int diskDelayMs = -1);
    ~SdlAudioScope();
    SdlAudioScope(const SdlAudioScope &) = delete;
    SdlAudioScope &operator=(const SdlAudioScope &) = delete;

    const std::string &file() const { return m_file; }
    // The samples written so far (complete only once the device is closed).
    std::vector<int16_t> samples() const;

private:
    std::string m_file;
    std::vector<std::pair<const char *, std::string>> m_saved;
};

// A temporary folder for a test's output files.
QString testOutputDir();
