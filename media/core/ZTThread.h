#pragma once

#include "ZTObject.h"

#include <pthread.h>

typedef void (*ZTThreadFunction)(void *argument);

// A native thread whose body is the virtual run(). It runs once: a second
// start() only prints a note. Destroying the object does not wait for the
// thread; owners that need it finished make run() return and call join().
class ZTThread : public ZTObject {
public:
    ZTThread();
    ~ZTThread() override;

    bool start(void *argument);
    virtual void run(void *argument);
    void join();

    // Runs function(argument) on a detached thread nobody waits for. False
    // when no thread could be started: function is not called then, and
    // argument is still the caller's.
    static bool startDetached(ZTThreadFunction function, void *argument);

    // Called first on every thread this class starts (null: none). The
    // crash handler uses it to give each thread a stack of its own for the
    // signal handler, so that a stack overflow there is still reported.
    static void setStartHook(void (*hook)());

private:
    ZTThread(const ZTThread &) = delete;
    ZTThread &operator=(const ZTThread &) = delete;

    static void *trampoline(void *record);

    // The owner's thread only (start, join, the destructor).
    pthread_t m_handle;
    bool m_hasHandle;
    bool m_joined;
};
