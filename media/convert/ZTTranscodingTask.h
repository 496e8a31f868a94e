#pragma once

#include "ZTRef.h"
#include "ZTThread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class ZTAudioFrame;
class ZTTranscodingDestination;
class ZTTranscodingSource;
class ZTTranscodingTaskDelegate;
class ZTVideoFrame;

enum ZTTranscodingState {
    ZTTranscodingState_Idle = 0,
    ZTTranscodingState_Running = 1,
    ZTTranscodingState_Finished = 3,
};

// Converts one source into one output file on a worker thread of its own:
// pulls decoded pictures and samples, lays the pictures on the output's
// constant frame rate (repeating or dropping), fills audio gaps with silence,
// and reports start, progress and completion to its delegate. Both kinds
// count from the earlier one's start, so a later start keeps its offset.
// The output gets its name only when it was written whole and reads back as
// converted; a cancelled or failed conversion leaves no file. A task
// converts once.
class ZTTranscodingTask : public ZTThread {
public:
    // A kind that keeps giving nothing without reaching its end is given up
    // after this many turns in a row, so a broken source cannot hang the
    // conversion.
    static constexpr int EmptyTurnLimit = 100000;

    // Takes over the caller's reference to destination and keeps its own
    // reference to source.
    ZTTranscodingTask(ZTTranscodingSource *source, ZTTranscodingDestination *destination);
    ~ZTTranscodingTask() override;

    // Not owned; may be null. May be changed while the worker runs (a
    // report already under way still goes to the previous one).
    void setDelegate(ZTTranscodingTaskDelegate *delegate);
    // Prepares the encoders and opens the output on the calling thread, then
    // starts the worker: 0, or -1 when the encoders cannot be prepared, -2
    // when the output cannot be opened (nothing runs and nothing is reported
    // then; failureReason tells why).
    int startTranscoding();
    // The worker ends at its next turn, or its next step while it fills a
    // gap or finishes the file; nothing is left of the output. True unless
    // the output had already been given its name (the conversion succeeded).
    bool stop();
    ZTTranscodingState state() const { return m_state.load(); }
    // The completion code (ZTTranscodingComplete) once Finished.
    int result() const { return m_result.load(); }
    // Why the conversion failed ("" unless it did); read it once the
    // completion was reported.
    const char *failureReason() const { return m_failure.c_str(); }
    // Where the output went after a success ("" otherwise).
    const char *finalPath() const;

    void run(void *argument) override;

private:
    // The conversion state of one run.
    struct Progress;

    // Once the output's streams are made: the input stops reading the kinds
    // the output does not take.
    void switchOffUnusedStreams();
    void audioTurn(Progress &progress);
    void videoTurn(Progress &progress);
    // A kind that gave nothing is done at its end, or given up (a failure)
    // after EmptyTurnLimit such turns in a row.
    void noteEmptyTurn(int kind, int *emptyTurns, bool *done, Progress &progress);
    // Encodes silence for the gap between the written audio and frame; false
    // when it was cancelled or failed (progress.result says which).
    bool fillAudioGap(Progress &progress, ZTAudioFrame *frame, int64_t frameTime);
    // Finishes, checks and names the output after a successful loop, or
    // drops it; sets the final result.
    void finish(Progress &progress);
    void reportProgress(Progress &progress, int64_t position);

    // Set in the constructor, never replaced. The destination is used by the
    // caller's thread until the worker starts, then by the worker only (apart
    // from finalPath once finished). Declared in this order so that the
    // destination is released before the source.
    ZTRef<ZTTranscodingSource> m_source;
    ZTRef<ZTTranscodingDestination> m_destination;
    // Atomic, any thread.
    std::atomic<ZTTranscodingTaskDelegate *> m_delegate;
    // Atomic, any thread (stop() sets it under m_commitLock).
    std::atomic<bool> m_stop;
    // Atomic; written by the worker, read anywhere.
    std::atomic<int> m_result;
    // Guards m_committing: a stop and the naming of the output exclude each other.
    std::mutex m_commitLock;
    // Guarded by m_commitLock (the worker also reads it alone after setting it).
    bool m_committing;
    // Atomic, any thread.
    std::atomic<ZTTranscodingState> m_state;
    // Written by the caller's thread in startTranscoding or by the worker
    // before it reports completion; read after that report.
    std::string m_failure;
};
