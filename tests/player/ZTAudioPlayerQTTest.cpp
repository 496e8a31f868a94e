#include "PlayerTestSupport.h"

#include "ZTAudioFrame.h"
#include "ZTAudioLimiter.h"
#include "ZTAudioPlayerQT.h"
#include "ZTRef.h"

#include <cmath>
#include <sys/stat.h>
#include <cstring>
#include <deque>
#include <limits>

#include <gtest/gtest.h>

namespace {
// Hands the output queued frames, one per request, then nothing; each
// frame goes out as a block of the generation it was queued with.
struct FrameFeed {
    std::mutex mutex;
    std::deque<std::pair<ZTAudioFrame *, uint32_t>> frames;
    std::atomic<int> requests{0};
    std::atomic<int> handedOut{0};

    ~FrameFeed()
    {
        for (const auto &frame : frames)
            frame.first->release();
    }
    void add(ZTAudioFrame *frame, uint32_t generation = 0)
    {
        std::lock_guard<std::mutex> guard(mutex);
        frames.emplace_back(frame, generation);
    }
    bool empty()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return frames.empty();
    }
    static void callback(void *user, ZTAudioFrame **out, uint32_t *generation)
    {
        auto *feed = static_cast<FrameFeed *>(user);
        ++feed->requests;
        std::lock_guard<std::mutex> guard(feed->mutex);
        if (feed->frames.empty())
            return;
        *out = feed->frames.front().first;
        *generation = feed->frames.front().second;
        feed->frames.pop_front();
        ++feed->handedOut;
    }
};

int64_t fileBytes(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

// The stretch of the written stream from the first to the last sample that
// is not silent.
std::vector<int16_t> audiblePart(const std::vector<int16_t> &samples)
{
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0)
        ++first;
    size_t end = samples.size();
    while (end > first && samples[end - 1] == 0)
        --end;
    return std::vector<int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(first),
                                samples.begin() + static_cast<std::ptrdiff_t>(end));
}

// Plays the feed's frames through a disk device until all were taken and a
// little silence followed; returns the audible part of what was written.
std::vector<int16_t> playThroughDisk(SdlAudioScope &audio, FrameFeed &feed, float gain)
{
    {
        auto output = ZTRef<ZTAudioPlayerQT>::adopt(new ZTAudioPlayerQT(&FrameFeed::callback, &feed));
        EXPECT_NE(output->deviceId(), 0u);
        output->setVolume(gain);
        output->resume();
        EXPECT_TRUE(waitUntil([&] { return feed.empty(); }));
        const int after = feed.requests.load();
        // Requests after the last frame mean the last one has left the buffer.
        EXPECT_TRUE(waitUntil([&] { return feed.requests.load() > after + 2; }));
    }
    return audiblePart(audio.samples());
}
}

TEST(ZTAudioPlayerQT, ANewOutputPlaysSilenceUntilResumed)
{
    SdlAudioScope audio("disk", 5);
    FrameFeed feed;
    for (int i = 0; i < 4; ++i)
        feed.add(makeAudioFrame(0, 1024, 1200));
    {
        auto output = ZTRef<ZTAudioPlayerQT>::adopt(new ZTAudioPlayerQT(&FrameFeed::callback, &feed));
        ASSERT_NE(output->deviceId(), 0u);
        EXPECT_TRUE(output->isPaused());
        EXPECT_TRUE(output->isClosed());
        // The device runs from the start; let it write a good stretch.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(feed.requests.load(), 0) << "a paused output must not pull frames";
        output->resume();
        EXPECT_TRUE(waitUntil([&] { return feed.empty(); }));
        const int after = feed.requests.load();
        EXPECT_TRUE(waitUntil([&] { return feed.requests.load() > after + 2; }));
    }
    const std::vector<int16_t> samples = audio.samples();
    size_t leadingSilence = 0;
    while (leadingSilence < samples.size() && samples[leadingSilence] == 0)
        ++leadingSilence;
    EXPECT_GE(leadingSilence, static_cast<size_t>(ZTAudioPlayerQT::DeviceSamples) * 2)
        << "at least one device period of silence before resume";
    const std::vector<int16_t> audible = audiblePart(samples);
    EXPECT_EQ(audible, std::vector<int16_t>(4 * 1024 * 2, 1200));
}

// The samples that come out of the limiter for in, in pieces of a device
// period, followed by silence that pushes out the ones still waiting.
std::vector<int16_t> throughLimiter(const std::vector<int16_t> &in, float gain, int channels)
{
    ZTAudioLimiter limiter(44100, channels);
    const size_t delay = limiter.delayFrames() * static_cast<size_t>(channels);
    std::vector<int16_t> samples = in;
    samples.resize(in.size() + delay, 0);
    const size_t piece = 4096 - 4096 % static_cast<size_t>(channels);
    for (size_t offset = 0; offset < samples.size(); offset += piece) {
        const size_t count = std::min(piece, samples.size() - offset);
        limiter.process(reinterpret_cast<uint8_t *>(samples.data() + offset), count * sizeof(int16_t), gain);
    }
    return std::vector<int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(delay), samples.end());
}

TEST(ZTAudioLimiter, GainsUpToOneOnlyScaleTruncatingTowardZero)
{
    struct Case {
        float gain;
        int16_t in;
        int16_t out;
    } cases[] = {
        {0.5f, -3, -1},       {0.5f, 3, 1},
        {0.5f, 30000, 15000}, {0.5f, -32768, -16384},
        {0.0f, -32768, 0},    {1.0f, -32768, -32768},
        {1.0f, 32767, 32767}, {std::numeric_limits<float>::quiet_NaN(), 1200, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(throughLimiter({c.in}, c.gain, 1), std::vector<int16_t>{c.out}) << c.in << " x " << c.gain;
}

// Gains above 1 make quiet passages louder by exactly the gain and never
// take a crest past the ceiling, however loud the input or the gain.
TEST(ZTAudioLimiter, GainsAboveOneNeverPassTheCeiling)
{
    struct Case {
        const char *what;
        double amplitude; // of a 1 kHz sine, full scale 1
        float gain;
        bool limited;
        // Gains far beyond the volume slider's reach flatten the first
        // crest that comes out of silence; the ceiling still holds.
        bool roundFromTheStart;
    } cases[] = {
        {"-20 dBFS x 1.5 fits", 0.1, 1.5f, false, true},
        {"-6 dBFS x 1.5 fits", 0.5, 1.5f, false, true},
        {"-3 dBFS x 1.5", 0.70795, 1.5f, true, true},
        {"full scale x 1.5", 1.0, 1.5f, true, true},
        {"-3 dBFS x 1.2", 0.70795, 1.2f, false, true},
        {"full scale x 1.1", 1.0, 1.1f, true, true},
        {"-3 dBFS x 100", 0.70795, 100.0f, true, false},
        {"-3 dBFS x infinity", 0.70795, std::numeric_limits<float>::infinity(), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int frames = 44100;
        std::vector<int16_t> in(static_cast<size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            const double value = std::lround(c.amplitude * 32767 * std::sin(2 * M_PI * 1000 * i / 44100.0));
            in[2 * i] = in[2 * i + 1] = static_cast<int16_t>(value);
        }
        const std::vector<int16_t> out = throughLimiter(in, c.gain, 2);
        ASSERT_EQ(out.size(), in.size());
        int peak = 0;
        for (int16_t sample : out)
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        EXPECT_LE(peak, ZTAudioLimiter::Ceiling);
        if (c.limited) {
            // Louder than the input still, right up to the ceiling.
            EXPECT_GT(peak, ZTAudioLimiter::Ceiling * 0.98);
        } else {
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ(out[i], static_cast<int16_t>(in[i] * static_cast<double>(c.gain))) << i;
        }
        // The tone keeps its shape: crests are round, not cut flat (a
        // clamped 1 kHz crest at 44.1 kHz repeats one value many times).
        int longestRun = 1;
        const size_t settled = c.roundFromTheStart ? 2 : 2 * 44100 / 50;
        for (size_t i = settled, run = 1; i < out.size(); i += 2) {
            run = out[i] == out[i - 2] && out[i] != 0 ? run + 1 : 1;
            longestRun = std::max(longestRun, static_cast<int>(run));
        }
        EXPECT_LE(longestRun, 2);
    }
}

// The gain is applied to what is heard: the bytes written by the device.
TEST(ZTAudioPlayerQT, GainReachesTheDevice)
{
    const std::vector<int16_t> pattern = {-3, 7, 101, -101, 2000, -2000};
    struct Case {
        float gain;
        std::vector<int16_t> heard;
    } cases[] = {
        {0.5f, {-1, 3, 50, -50, 1000, -1000}},
        {1.5f, {-4, 10, 151, -151, 3000, -3000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gain);
        SdlAudioScope audio("disk", 5);
        FrameFeed feed;
        std::vector<int16_t> frameSamples;
        for (int i = 0; i < 1024 / 3; ++i)
            frameSamples.insert(frameSamples.end(), pattern.begin(), pattern.end());
        std::vector<int16_t> expected;
        for (int frame = 0; frame < 3; ++frame) {
            feed.add(makeS16Frame(frameSamples));
            for (int i = 0; i < 1024 / 3; ++i)
                expected.insert(expected.end(), c.heard.begin(), c.heard.end());
        }
        EXPECT_EQ(playThroughDisk(audio, feed, c.gain), expected);
    }
}

// A frame longer than the output's buffer (about 4.35 s) is played whole,
// in order, across several refills.
TEST(ZTAudioPlayerQT, AFrameLargerThanTheBufferIsPlayedWhole)
{
    SdlAudioScope audio("disk", 2);
    FrameFeed feed;
    const int frames = 44100 * 9 / 2; // 4.5 s
    ASSERT_GT(static_cast<uint32_t>(frames) * 4, ZTAudioPlayerQT::BufferSize);
    std::vector<int16_t> values(static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>(1 + i % 30011);
    feed.add(makeS16Frame(values));
    // A short frame after it must follow the big one, not cut into it.
    const std::vector<int16_t> tail(2048, -77);
    feed.add(makeS16Frame(tail));

    std::vector<int16_t> expected = values;
    expected.insert(expected.end(), tail.begin(), tail.end());
    const std::vector<int16_t> heard = playThroughDisk(audio, feed, 1.0f);
    ASSERT_EQ(heard.size(), expected.size());
    EXPECT_TRUE(heard == expected);
}

// Without any usable driver the output stays silent but keeps the pace of a
// device, so whatever pulls audio through it still advances and ends.
TEST(ZTAudioPlayerQT, WithoutAnAudioDeviceFramesAreStillTakenAtThePaceOfPlayback)
{
    SdlAudioScope audio("nonexistent");
    FrameFeed feed;
    const int blocks = 60; // 60 x 1024 samples, about 1.39 s
    for (int i = 0; i < blocks; ++i)
        feed.add(makeAudioFrame(0, 1024, 500));
    testing::internal::CaptureStderr();
    auto output = ZTRef<ZTAudioPlayerQT>::adopt(new ZTAudioPlayerQT(&FrameFeed::callback, &feed));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Could not initialize SDL - "), std::string::npos) << errors;
    EXPECT_EQ(output->deviceId(), 0u);

    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(feed.requests.load(), 0) << "paused: nothing pulled";
    const int64_t start = steadyUs();
    output->resume();
    ASSERT_TRUE(waitUntil([&] { return feed.empty(); }));
    const double seconds = (steadyUs() - start) / 1e6;
    const double played = blocks * 1024 / 44100.0;
    EXPECT_GT(seconds, played - 0.25) << "frames must be taken at the pace they would be heard";
    // Pausing stops the pulls again.
    output->pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int requests = feed.requests.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(feed.requests.load(), requests);
}

// The clock is the sample being heard: on the disk driver the device takes
// each block, writes it to its file just after (through stdio, in one or two
// writes) and plays it over the following period, so the time heard lies
// within the last period taken, never past it, and moves on between blocks.
TEST(ZTAudioPlayerQT, TheClockIsTheSampleTheDeviceIsPlaying)
{
    SdlAudioScope audio("disk");
    FrameFeed feed;
    const int64_t start = 5000000;
    const int blocks = 40; // 441 samples (10 ms) each
    for (int i = 0; i < blocks; ++i)
        feed.add(makeAudioFrame(start + i * 10000, 441, 1000));
    auto output = ZTRef<ZTAudioPlayerQT>::adopt(new ZTAudioPlayerQT(&FrameFeed::callback, &feed));
    ASSERT_NE(output->deviceId(), 0u);
    EXPECT_EQ(output->deviceHoldBytes(), 0u) << "the disk driver holds nothing of its own";
    int64_t heard = 0;
    EXPECT_FALSE(output->heardTime(&heard)) << "nothing heard yet";
    const int64_t silenceBefore = fileBytes(audio.file());
    output->resume();
    const int64_t period = ZTAudioPlayerQT::DeviceSamples * int64_t(1000000) / 44100;
    const int64_t deviceBlock = ZTAudioPlayerQT::DeviceSamples * 4;
    int64_t last = 0;
    int readings = 0;
    int advanced = 0;
    while (!feed.empty() || readings == 0) {
        const int64_t writtenBefore = fileBytes(audio.file());
        const bool valid = output->heardTime(&heard);
        int64_t given = fileBytes(audio.file());
        if (valid) {
            // Media time of the last byte given: the blocks began after the
            // silence written before resume (and a little more).
            const auto mediaAt = [&](int64_t bytes) { return start + (bytes - silenceBefore) * 1000000 / (44100 * 4); };
            if (heard > mediaAt(given)) {
                // The driver writes a block just after the device takes it,
                // in one or two writes; the reading may fall between. That
                // block is then the next the file gets, and the bound takes it
                // in, but no more.
                ASSERT_TRUE(waitUntil([&] { return fileBytes(audio.file()) > given; }));
                given = std::min(fileBytes(audio.file()), given + deviceBlock);
            }
            EXPECT_LE(heard, mediaAt(given)) << "never ahead of what the device was given";
            EXPECT_GE(heard, mediaAt(writtenBefore) - 2 * period - 30000) << "no more than the device's period behind";
            EXPECT_GE(heard, last) << "never backwards";
            advanced += heard > last;
            last = heard;
            ++readings;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    EXPECT_GT(readings, 10);
    // Readings come about every 7 ms, blocks every 46 ms: a clock that stood
    // at the end of the newest block taken would move at most once a block.
    EXPECT_GT(advanced, readings / 2) << advanced << " of " << readings << " readings moved on";
    // Once all is played, the clock stands at the end of the sound.
    EXPECT_TRUE(waitUntil([&] { return output->heardTime(&heard) && heard == start + blocks * 10000; }));
}

// After a flush, what the output held and blocks pulled for the old placing
// are not played; the clock waits for the new placing to be heard.
TEST(ZTAudioPlayerQT, AFlushDropsWhatWasHeldAndBlocksOfAnOlderPlacing)
{
    SdlAudioScope audio("disk", 5);
    FrameFeed feed;
    for (int i = 0; i < 6; ++i)
        feed.add(makeAudioFrame(i * 23219, 1024, 1111));
    std::vector<int16_t> heardSamples;
    {
        auto output = ZTRef<ZTAudioPlayerQT>::adopt(new ZTAudioPlayerQT(&FrameFeed::callback, &feed));
        output->resume();
        ASSERT_TRUE(waitUntil([&] { return feed.handedOut.load() >= 2; }));
        output->pause();
        output->flush(1);
        int64_t heard = 0;
        EXPECT_FALSE(output->heardTime(&heard)) << "nothing of the new placing heard";
        // What is left of the old placing comes first, then the new one.
        for (int i = 0; i < 3; ++i)
            feed.add(makeAudioFrame(9000000 + i * 23219, 1024, 2222), 1);
        output->resume();
        ASSERT_TRUE(waitUntil([&] { return feed.empty(); }));
        EXPECT_TRUE(waitUntil([&] { return output->heardTime(&heard) && heard >= 9000000 + 3 * 23219; }));
        EXPECT_LE(heard, 9000000 + 3 * 23220);
    }
    const std::vector<int16_t> samples = audio.samples();
    const auto firstNew = std::find(samples.begin(), samples.end(), 2222);
    ASSERT_NE(firstNew, samples.end());
    EXPECT_EQ(std::count(firstNew, samples.end(), 1111), 0) << "nothing of the old placing after the new";
    EXPECT_EQ(std::count(firstNew, samples.end(), 2222), 3 * 1024 * 2) << "the new placing whole";
}

// Paused, the output plays silence and keeps what it has not played: the
// clock stands, and after the resume every sample follows in order.
TEST(ZTAudioPlayerQT, PausingKeepsTheSoundAndStopsTheClock)
{
    SdlAudioScope audio("disk");
    FrameFeed feed;
    std::vector<int16_t> expected;
    for (int i = 0; i < 30; ++i) {
        std::vector<int16_t> values(2048);
        for (size_t j = 0; j < values.size(); ++j)
            values[j] = static_cast<int16_t>(100 + i * 7 + (j % 2));
        ZTAudioFrame *frame = makeS16Frame(values);
        frame->setPts(i * 23219);
        feed.add(frame);
        expected.insert(expected.end(), values.begin(), values.end());
    }
    auto output = ZTRef<ZTAudioPlayerQT>::adopt(new ZTAudioPlayerQT(&FrameFeed::callback, &feed));
    output->resume();
    ASSERT_TRUE(waitUntil([&] { return feed.handedOut.load() >= 8; }));
    output->pause();
    // The device plays out what it was given, then the clock stands.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int64_t paused = 0;
    ASSERT_TRUE(output->heardTime(&paused));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int64_t still = 0;
    ASSERT_TRUE(output->heardTime(&still));
    EXPECT_EQ(still, paused);
    const int handedOut = feed.handedOut.load();
    EXPECT_EQ(handedOut, feed.handedOut.load()) << "nothing pulled while paused";
    output->resume();
    ASSERT_TRUE(waitUntil([&] { return feed.empty(); }));
    const int after = feed.requests.load();
    ASSERT_TRUE(waitUntil([&] { return feed.requests.load() > after + 2; }));
    output.reset();
    std::vector<int16_t> written = audio.samples();
    written.erase(std::remove(written.begin(), written.end(), int16_t(0)), written.end());
    EXPECT_TRUE(written == expected) << "every sample once, in order";
}
