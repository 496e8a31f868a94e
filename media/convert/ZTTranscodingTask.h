#pragma once

#include "ZTThread.h"

#include <atomic>
#include <cstdint>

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
// and reports start, progress and completion to its delegate. A task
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

    // Not owned; may be null.
    void setDelegate(ZTTranscodingTaskDelegate *delegate);
    // Prepares the encoders and opens the output on the calling thread, then
    // starts the worker: 0, or -1 when the encoders cannot be prepared, -2
    // when the output cannot be opened (nothing runs and nothing is reported
    // then).
    int startTranscoding();
    // The worker ends at its next turn; the output is still finished.
    void stop();
    ZTTranscodingState state() const { return m_state.load(); }

    void run(void *argument) override;

private:
    // The conversion state of one run.
    struct Progress;

    void audioTurn(Progress &progress);
    void videoTurn(Progress &progress);
    // Encodes silence for the gap between the written audio and frame.
    void fillAudioGap(Progress &progress, ZTAudioFrame *frame, int64_t frameTime);
    void reportProgress(Progress &progress, int64_t position);

    ZTTranscodingSource *m_source;
    ZTTranscodingDestination *m_destination;
    ZTTranscodingTaskDelegate *m_delegate;
    std::atomic<bool> m_stop;
    std::atomic<ZTTranscodingState> m_state;
};
