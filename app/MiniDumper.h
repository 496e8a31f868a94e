#pragma once

#include <csignal>

// Crash handler of the process. Constructing one installs it for the fatal
// signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) of every thread: it
// writes "crash_<version>_<MMddhhmm>_NNNN.dmp" into the log folder (signal,
// fault address, thread, registers, backtrace, loaded modules), starts this
// program again in its crash-report mode to tell the user and log the
// outcome, then lets the signal end the process as it would have.
class MiniDumper {
public:
    MiniDumper();
    MiniDumper(const MiniDumper &) = delete;
    MiniDumper &operator=(const MiniDumper &) = delete;

    // Gives the calling thread its own alternate signal stack, so that a
    // stack overflow there still reaches the handler. The installing thread
    // gets one automatically.
    static void prepareThread();

    // The handler's work for one fatal signal: 1 when the dump was saved,
    // 0 otherwise. Async-signal-safe.
    static int writeCrashDump(int signalNumber, siginfo_t *info, void *context);
};
