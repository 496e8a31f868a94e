/*
 * Supplies player-test helpers. Synthetic video and audio frames are counted in liveTestFrames and
 * use a static microsecond time base. ScriptedSource hands out pictures at scripted times and 44.1
 * kHz stereo audio blocks, with gates a test can close to hold the player's pulls.
 * RecordingDelegate logs events stamped with the steady clock. SdlAudioScope points SDL at a
 * driver and a per-scope disk file through environment variables, then restores them.
 */
#include "PlayerTestSupport.h"

#include "ZTAudioDescription.h"
#include "ZTAudioFrame.h"
#include "ZTTime.h"
#include "ZTVideoFrame.h"

#include <QDir>
#include <QFile>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

// Raised in each counted frame's constructor and lowered in its destructor, so a nonzero value
// means frames are still alive.
std::atomic<int> liveTestFrames{0};

namespace {
// Frames keep a pointer to their time base, so it must outlive them.
const AVRational MicrosecondBase{1, 1000000};

class CountedVideoFrame : public ZTVideoFrame {
public:
    CountedVideoFrame(AVFrame *frame, const AVRational *timeBase) : ZTVideoFrame(frame, timeBase) { ++liveTestFrames; }
    ~CountedVideoFrame() override { --liveTestFrames; }
};

class CountedAudioFrame : public ZTAudioFrame {
public:
    CountedAudioFrame(AVFrame *frame, const AVRational *timeBase) : ZTAudioFrame(frame, timeBase) { ++liveTestFrames; }
    ~CountedAudioFrame() override { --liveTestFrames; }
};

// Tries offsets 0, +1, -1, … ±4 in turn for a pts that ZTTime::presentationTime maps back to
// exactly timeUs. This absorbs rounding in that conversion. If none works it returns timeUs, and
// exactTime reports which case happened.
int64_t ptsFor(int64_t timeUs)
{
    for (int64_t delta : {0, 1, -1, 2, -2, 3, -3, 4, -4}) {
        if (ZTTime::presentationTime(timeUs + delta, MicrosecondBase.num, MicrosecondBase.den) == timeUs)
            return timeUs + delta;
    }
    return timeUs;
}

AVFrame *allocateAudio(int samples)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = 44100;
    frame->nb_samples = samples;
    av_channel_layout_default(&frame->ch_layout, 2);
    // On allocation failure nb_samples becomes 0, so the fill loops below write nothing.
    if (av_frame_get_buffer(frame, 0) < 0)
        frame->nb_samples = 0;
    return frame;
}

// Rounds down, which gives the index of the block containing timeUs. seekTo uses it so audio
// resumes at that block.
int64_t blocksBefore(int64_t timeUs)
{
    return timeUs * 44100 / (int64_t(ScriptedSource::AudioBlockSamples) * 1000000);
}

// Truncates to whole microseconds. audioBlockUs() is the start of block 1.
int64_t blockStartUs(int64_t block)
{
    return block * ScriptedSource::AudioBlockSamples * 1000000 / 44100;
}
}

bool exactTime(int64_t timeUs)
{
    return ZTTime::presentationTime(ptsFor(timeUs), MicrosecondBase.num, MicrosecondBase.den) == timeUs;
}

ZTVideoFrame *makeVideoFrame(int64_t timeUs, int width, int height)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    frame->pts = ptsFor(timeUs);
    if (av_frame_get_buffer(frame, 0) == 0) {
        memset(frame->data[0], 100, static_cast<size_t>(frame->linesize[0]) * height);
        // This fills the picture a flat grey. The chroma planes have (height+1)/2 rows so odd
        // heights are covered. If allocation fails, the frame is still wrapped, without data.
        memset(frame->data[1], 128, static_cast<size_t>(frame->linesize[1]) * ((height + 1) / 2));
        memset(frame->data[2], 128, static_cast<size_t>(frame->linesize[2]) * ((height + 1) / 2));
    }
    return new CountedVideoFrame(frame, &MicrosecondBase);
}

ZTAudioFrame *makeAudioFrame(int64_t timeUs, int samples, int16_t value)
{
    AVFrame *frame = allocateAudio(samples);
    frame->pts = ptsFor(timeUs);
    auto *data = reinterpret_cast<int16_t *>(frame->data[0]);
    // Two interleaved channels, so twice nb_samples values.
    for (int i = 0; i < frame->nb_samples * 2; ++i)
        data[i] = value;
    return new CountedAudioFrame(frame, &MicrosecondBase);
}

ZTAudioFrame *makeS16Frame(const std::vector<int16_t> &values)
{
    // An odd trailing value is dropped by the halving, and each stereo S16 sample is 4 bytes.
    AVFrame *frame = allocateAudio(static_cast<int>(values.size() / 2));
    frame->pts = 0;
    if (frame->nb_samples > 0)
        memcpy(frame->data[0], values.data(), static_cast<size_t>(frame->nb_samples) * 4);
    return new CountedAudioFrame(frame, &MicrosecondBase);
}

bool waitUntil(const std::function<bool()> &condition, int limitMs)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Checks the condition first, then polls every 2 ms. It returns false only once the limit has
    // passed with the condition still false.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int64_t steadyUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- ScriptedSource -----------------------------------------------------

ScriptedSource::ScriptedSource(std::vector<int64_t> pictureTimes, int64_t audioLengthUs, int64_t durationUs)
    : m_pictureTimes(std::move(pictureTimes)), m_audioLength(audioLengthUs), m_duration(durationUs)
{
}

std::vector<int64_t> ScriptedSource::evenTimes(int64_t lengthUs, int64_t intervalUs)
{
    std::vector<int64_t> times;
    // The length itself is excluded. For example, 100000 and 40000 give 0, 40000, 80000.
    for (int64_t time = 0; time < lengthUs; time += intervalUs)
        times.push_back(time);
    return times;
}

int64_t ScriptedSource::audioBlockUs()
{
    return blockStartUs(1);
}

ZTAudioDescription *ScriptedSource::audioDescription()
{
    if (!hasAudio())
        return nullptr;
    auto *description = new ZTAudioDescription;
    description->setSampleRate(44100);
    description->setChannels(2);
    return description;
}

int ScriptedSource::audioBlockCount() const
{
    const int64_t unit = int64_t(AudioBlockSamples) * 1000000;
    // Rounds up, so a partial last block still counts as a block.
    return static_cast<int>((m_audioLength * 44100 + unit - 1) / unit);
}

bool ScriptedSource::audioAtEnd()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_nextAudioBlock >= audioBlockCount();
}

int ScriptedSource::nextAudioFrame(ZTAudioFrame **frame)
{
    ++m_audioCalls;
    // The override bypasses the script entirely but is still counted in m_audioCalls.
    if (audioOverride)
        return audioOverride(frame);
    int block = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // The block is claimed under m_mutex before waiting at the audio gate. A seek during the
        // wait does not change the block already claimed.
        if (m_nextAudioBlock >= audioBlockCount())
            return ZTPullResult::Ended;
        block = m_nextAudioBlock++;
    }
    {
        std::unique_lock<std::mutex> lock(m_gateMutex);
        if (m_audioGateClosed) {
            m_audioWaitingAtGate = true;
            m_gateChanged.wait(lock, [this] { return !m_audioGateClosed; });
            m_audioWaitingAtGate = false;
        }
    }
    *frame = makeAudioFrame(blockStartUs(block), AudioBlockSamples, AudioLevel);
    ++m_audioHandedOut;
    return ZTPullResult::Frame;
}

int ScriptedSource::nextVideoFrame(ZTVideoFrame **frame)
{
    // Fetches are numbered from 1. Any fetch numbered at or above m_gateFrom waits, and 0 means
    // the gate is open. The wait comes before videoOverride, so the gate holds overridden pulls
    // too.
    const int fetch = ++m_pictureFetches;
    {
        std::unique_lock<std::mutex> lock(m_gateMutex);
        if (m_gateFrom > 0 && fetch >= m_gateFrom) {
            m_waitingAtGate = true;
            m_gateChanged.wait(lock, [&] { return m_gateFrom == 0 || fetch < m_gateFrom; });
            m_waitingAtGate = false;
        }
    }
    if (videoOverride)
        return videoOverride(frame);
    int64_t time = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_nextPicture >= m_pictureTimes.size())
            return ZTPullResult::Ended;
        time = m_pictureTimes[m_nextPicture++];
    }
    *frame = makeVideoFrame(time);
    ++m_picturesHandedOut;
    return ZTPullResult::Frame;
}

int ScriptedSource::seekTo(int64_t timeUs)
{
    m_lastSeekAt = steadyUs();
    std::lock_guard<std::mutex> guard(m_mutex);
    m_seekTargets.push_back(timeUs);
    // The target is recorded even when seekResult makes the seek fail, and the position is left
    // unchanged.
    if (seekResult != 0)
        return seekResult;
    m_nextPicture = 0;
    // Picks the last picture at or before the target, or the first picture if none is. For
    // example, times 0, 40000, 80000 and a seek to 50000 give index 1.
    while (m_nextPicture + 1 < m_pictureTimes.size() && m_pictureTimes[m_nextPicture + 1] <= timeUs)
        ++m_nextPicture;
    m_nextAudioBlock = static_cast<int>(blocksBefore(timeUs));
    return 0;
}

std::vector<int64_t> ScriptedSource::seekTargets()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_seekTargets;
}

void ScriptedSource::closeGate(int fromFetch)
{
    std::lock_guard<std::mutex> guard(m_gateMutex);
    m_gateFrom = fromFetch;
}

void ScriptedSource::openGate()
{
    {
        std::lock_guard<std::mutex> guard(m_gateMutex);
        m_gateFrom = 0;
    }
    // Waiters are woken after the lock is released and recheck their own conditions.
    m_gateChanged.notify_all();
}

void ScriptedSource::passOneAtGate()
{
    {
        std::lock_guard<std::mutex> guard(m_gateMutex);
        // Setting the gate one past the current fetch count lets the fetch now waiting through and
        // holds the next one.
        m_gateFrom = m_pictureFetches.load() + 1;
    }
    m_gateChanged.notify_all();
}

void ScriptedSource::closeAudioGate()
{
    std::lock_guard<std::mutex> guard(m_gateMutex);
    m_audioGateClosed = true;
}

void ScriptedSource::openAudioGate()
{
    {
        std::lock_guard<std::mutex> guard(m_gateMutex);
        m_audioGateClosed = false;
    }
    m_gateChanged.notify_all();
}

// ---- RecordingDelegate --------------------------------------------------

void RecordingDelegate::record(Kind kind, int64_t value)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Each event is stamped with the steady clock under the lock.
    m_events.push_back({kind, value, steadyUs()});
}

int RecordingDelegate::count(Kind kind)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    int n = 0;
    for (const Event &event : m_events)
        n += event.kind == kind;
    return n;
}

std::vector<RecordingDelegate::Event> RecordingDelegate::events()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_events;
}

std::vector<int64_t> RecordingDelegate::progressValues()
{
    std::vector<int64_t> values;
    // Filters a copy taken through events(), so the lock is not held while filtering.
    for (const Event &event : events()) {
        if (event.kind == Progress)
            values.push_back(event.value);
    }
    return values;
}

bool RecordingDelegate::waitFor(Kind kind, int atLeast)
{
    return waitUntil([&] { return count(kind) >= atLeast; });
}

// ---- SdlAudioScope ------------------------------------------------------

namespace {
// The counter makes each scope's file name unique within the process, and the pid makes it unique
// across processes.
int scopeCounter = 0;
const char *const SdlVariables[] = {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"};

void setOrClear(const char *name, const std::string &value)
{
    // An empty value means unset, so a variable that was absent before the scope is absent after
    // it.
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}
}

// Current values are saved before being overwritten, and any file left from an earlier run is
// removed. A negative diskDelayMs leaves SDL_DISKAUDIODELAY unset.
SdlAudioScope::SdlAudioScope(const char *driver, int diskDelayMs)
{
    m_file = (testOutputDir() + QStringLiteral("/audio-%1-%2.raw").arg(getpid()).arg(++scopeCounter)).toStdString();
    QFile::remove(QString::fromStdString(m_file));
    for (const char *name : SdlVariables) {
        const char *value = getenv(name);
        m_saved.emplace_back(name, value ? value : "");
    }
    setOrClear("SDL_AUDIODRIVER", driver);
    setOrClear("SDL_DISKAUDIOFILE", m_file);
    setOrClear("SDL_DISKAUDIODELAY", diskDelayMs >= 0 ? std::to_string(diskDelayMs) : std::string());
}

SdlAudioScope::~SdlAudioScope()
{
    // SDL is shut down before the variables are restored and the file it wrote is deleted.
    SDL_Quit();
    for (const auto &saved : m_saved)
        setOrClear(saved.first, saved.second);
    QFile::remove(QString::fromStdString(m_file));
}

std::vector<int16_t> SdlAudioScope::samples() const
{
    QFile file(QString::fromStdString(m_file));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // A trailing odd byte is dropped, and the values are read in host byte order.
    std::vector<int16_t> values(static_cast<size_t>(bytes.size()) / 2);
    memcpy(values.data(), bytes.constData(), values.size() * 2);
    return values;
}

QString testOutputDir()
{
    const QString dir = QStringLiteral(TAVREL_BINARY_DIR "/test-output/player");
    // The directory is created on each call if it does not already exist.
    QDir().mkpath(dir);
    return dir;
}
