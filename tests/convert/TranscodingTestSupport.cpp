/*
 * Helpers for conversion tests: a delegate that records a transcoding task's callbacks under one
 * mutex and wakes waiting test threads, plus functions that open fixture clips, load the catalogue
 * beside the built executables and run one conversion end to end. convertSource builds a
 * destination and a task, hands the task the recording delegate and starts it. It then lets the
 * caller act while the task runs, blocks on completion, joins the task and copies out events,
 * progress, failure reason and final path. Callbacks arrive on the task's thread while the waits
 * run on the test's thread, so all recorded state is read and written only under the mutex.
 */
#include "TranscodingTestSupport.h"

#include "TestFixtures.h"
#include "ZTDemuxerSource.h"
#include "ZTFormatDescriptionMgr.h"
#include "ZTRef.h"
#include "ZTTranscodingDestination.h"
#include "ZTTranscodingTask.h"

#include <gtest/gtest.h>

void RecordingDelegate::note(const char *event, const std::function<void()> &alsoUnderLock)
{
    {
        // The event name and any extra state are written in one locked section, so a waiter that
        // sees the new event also sees the matching progress value or completion code.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        if (alsoUnderLock)
            alsoUnderLock();
    }
    // Notifying after the lock is released lets woken waiters take the mutex at once. notify_all
    // wakes both kinds of waiter, since each rechecks its own predicate.
    m_changed.notify_all();
}

void RecordingDelegate::onTranscodingStarted()
{
    note("started");
}

void RecordingDelegate::onTranscodingProgress(float fraction)
{
    // The lambda captures fraction by reference, which is fine because note runs it before this
    // call returns.
    note("progress", [&] { m_progress.push_back(fraction); });
}

void RecordingDelegate::onTranscodingPaused()
{
    note("paused");
}

void RecordingDelegate::onTranscodingComplete(int code)
{
    note("complete", [&] {
        m_completed = true;
        m_code = code;
    });
}

void StoppingDelegate::onTranscodingProgress(float fraction)
{
    // The report is recorded first, so the one that triggers the stop is in the log. stop is
    // called on each report strictly above m_at once task is set: with m_at 0.5, a report of 0.5
    // does not stop the task and 0.51 does.
    RecordingDelegate::onTranscodingProgress(fraction);
    if (fraction > m_at && task)
        task->stop();
}

int RecordingDelegate::waitForCompletion()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wakeups and returns at once if completion was reported before
    // this call.
    m_changed.wait(lock, [this] { return m_completed; });
    return m_code;
}

void RecordingDelegate::waitForProgress(float fraction)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only the latest report is checked. Completion also ends the wait, so a task that finishes
    // below fraction cannot hang the test.
    m_changed.wait(lock, [&] { return m_completed || (!m_progress.empty() && m_progress.back() > fraction); });
}

std::vector<std::string> RecordingDelegate::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so the caller can inspect it while the task keeps appending.
    return m_events;
}

std::vector<float> RecordingDelegate::progress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

ZTDemuxerSource *openFixtureSource(const QString &fixture)
{
    auto *source = new ZTDemuxerSource(fixturePathUtf8(fixture).c_str());
    // EXPECT rather than ASSERT: a failed open marks the test failed, but the source is still
    // returned.
    EXPECT_EQ(source->open(1), 0) << fixture.toStdString();
    return source;
}

ZTFormatDescriptionMgr *loadShippedCatalogue()
{
    ZTFormatDescriptionMgr *catalogue =
        ZTFormatDescriptionMgr::loadFromFile(builtBinaryPath("format.fcfg").toUtf8().constData());
    EXPECT_TRUE(catalogue->category(0)) << "no catalogue beside the executables";
    return catalogue;
}

ConversionResult convertSource(ZTTranscodingSource *source, ZTFormatDescription *format, const QString &output,
                               const std::function<void(ZTTranscodingTask *, RecordingDelegate *)> &whileRunning,
                               const std::function<void(ZTTranscodingDestination *)> &configure)
{
    ConversionResult result;
    ZTRef<RecordingDelegate> delegate = ZTRef<RecordingDelegate>::adopt(new RecordingDelegate);
    auto *destination = new ZTTranscodingDestination(output.toUtf8().constData(), format, source);
    if (configure)
        configure(destination);
    ZTRef<ZTTranscodingTask> task = ZTRef<ZTTranscodingTask>::adopt(new ZTTranscodingTask(source, destination));
    task->setDelegate(delegate.get());
    result.start = task->startTranscoding();
    if (result.start == 0) {
        if (whileRunning)
            whileRunning(task.get(), delegate.get());
        result.code = delegate->waitForCompletion();
        // join comes after waitForCompletion, so the task thread has finished before its failure
        // reason and final path are read.
        task->join();
    }
    result.events = delegate->events();
    result.progress = delegate->progress();
    result.failure = task->failureReason();
    result.finalPath = task->finalPath();
    return result;
}

ConversionResult convertFixture(const QString &fixture, ZTFormatDescription *format, const QString &output,
                                const std::function<void(ZTTranscodingDestination *)> &configure)
{
    // The adopted ref releases the source when this function returns, after convertSource is done
    // with it.
    ZTRef<ZTDemuxerSource> source = ZTRef<ZTDemuxerSource>::adopt(openFixtureSource(fixture));
    return convertSource(source.get(), format, output, {}, configure);
}
