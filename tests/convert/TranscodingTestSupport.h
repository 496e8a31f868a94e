#pragma once

#include "ZTTranscodingTaskDelegate.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ZTDemuxerSource;
class ZTFormatDescription;
class ZTFormatDescriptionMgr;
class ZTTranscodingDestination;
class ZTTranscodingSource;
class ZTTranscodingTask;

// Records what a task reports, in order, and lets the test wait for the end.
class RecordingDelegate : public ZTTranscodingTaskDelegate {
public:
    void onTranscodingStarted() override;
    void onTranscodingProgress(float fraction) override;
    void onTranscodingPaused() override;
    void onTranscodingComplete(int code) override;

    // Blocks until onTranscodingComplete came; its code.
    int waitForCompletion();
    // Blocks until some progress above fraction came (or the end).
    void waitForProgress(float fraction);

    std::vector<std::string> events() const;
    std::vector<float> progress() const;

private:
    void note(const char *event, const std::function<void()> &alsoUnderLock = {});

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::vector<float> m_progress;
    bool m_completed = false;
    int m_code = -1;
};

// Stops the task from its first progress report past a fraction, so that
// it is sure to be stopped mid-way.
class StoppingDelegate : public RecordingDelegate {
public:
    explicit StoppingDelegate(float at) : m_at(at) {}
    void onTranscodingProgress(float fraction) override;

    ZTTranscodingTask *task = nullptr;

private:
    float m_at;
};

struct ConversionResult {
    int start = -100;
    int code = -1;
    std::vector<std::string> events;
    std::vector<float> progress;
    // The task's reason for a failure, and where the output went.
    std::string failure;
    std::string finalPath;
};

// Opens a clip of the fixtures with a demuxer source (the test fails when it
// does not open). The caller releases it.
ZTDemuxerSource *openFixtureSource(const QString &fixture);
// The catalogue shipped beside the executables. The caller releases it.
ZTFormatDescriptionMgr *loadShippedCatalogue();

// Converts source into output with format through a task and waits for the
// end; configure, if given, sees the destination before the start;
// whileRunning, if given, runs on the test's thread once the task has
// started (before waiting).
ConversionResult convertSource(ZTTranscodingSource *source, ZTFormatDescription *format, const QString &output,
                               const std::function<void(ZTTranscodingTask *, RecordingDelegate *)> &whileRunning = {},
                               const std::function<void(ZTTranscodingDestination *)> &configure = {});
// The same from a fixture clip.
ConversionResult convertFixture(const QString &fixture, ZTFormatDescription *format, const QString &output,
                                const std::function<void(ZTTranscodingDestination *)> &configure = {});
