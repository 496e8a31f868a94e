#pragma once

#include "ZTObject.h"

// How a conversion ended.
enum ZTTranscodingComplete {
    // Both streams ran to their end and the output was written and named.
    ZTTranscodingComplete_success = 0,
    // Stopped on request; no output is left.
    ZTTranscodingComplete_cancel = 1,
    // A step failed; no output is left.
    ZTTranscodingComplete_failure = 2,
};

// What a transcoding task reports to. Every call arrives on the task's worker
// thread; a receiver marshals its reactions to its own thread.
class ZTTranscodingTaskDelegate : public ZTObject {
public:
    ~ZTTranscodingTaskDelegate() override = default;

    // The first thing the worker does.
    virtual void onTranscodingStarted() = 0;
    // Fraction 0.0-1.0 of the source converted; 1.0 only once the output
    // is complete, just before a successful completion.
    virtual void onTranscodingProgress(float fraction) = 0;
    // Never sent by the task itself.
    virtual void onTranscodingPaused() = 0;
    // The last thing the worker does: the receiver may release the task here.
    virtual void onTranscodingComplete(int code) = 0;
};
