/*
 * Starts native threads through one static entry point. start() and startDetached() pack what to
 * run into a heap record; the new thread's trampoline owns and deletes it. The trampoline first
 * calls the global start hook, then either the plain function or the object's virtual run().
 * start() keeps the handle, so join() or the destructor can wait on or detach the thread, and each
 * does so at most once.
 */
#include "ZTThread.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<void (*)()> g_startHook{nullptr};

struct StartRecord {
    ZTThread *thread;
    ZTThreadFunction function;
    void *argument;
};
}

ZTThread::ZTThread() : m_handle(), m_hasHandle(false), m_joined(false)
{
}

ZTThread::~ZTThread()
{
    // Release the native handle; a thread still running continues detached.
    if (m_hasHandle && !m_joined)
        pthread_detach(m_handle);
}

bool ZTThread::start(void *argument)
{
    // A second start leaves the first thread alone and still reports success.
    if (m_hasHandle) {
        fputs("allready start....", stdout);
        return true;
    }
    // Once pthread_create succeeds, the record belongs to the new thread; on failure no thread
    // ever saw it, so it is deleted here.
    auto *record = new StartRecord{this, nullptr, argument};
    if (pthread_create(&m_handle, nullptr, &ZTThread::trampoline, record) != 0) {
        delete record;
        return false;
    }
    m_hasHandle = true;
    return true;
}

void ZTThread::run(void *)
{
}

void ZTThread::join()
{
    if (!m_hasHandle || m_joined)
        return;
    pthread_join(m_handle, nullptr);
    m_joined = true;
}

bool ZTThread::startDetached(ZTThreadFunction function, void *argument)
{
    auto *record = new StartRecord{nullptr, function, argument};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    const bool started = pthread_create(&handle, &attributes, &ZTThread::trampoline, record) == 0;
    if (!started)
        delete record;
    pthread_attr_destroy(&attributes);
    return started;
}

void ZTThread::setStartHook(void (*hook)())
{
    g_startHook.store(hook);
}

void *ZTThread::trampoline(void *recordPointer)
{
    auto *record = static_cast<StartRecord *>(recordPointer);
    if (void (*hook)() = g_startHook.load())
        hook();
    // A function takes precedence over the object: startDetached leaves thread null, and start
    // leaves function null.
    if (record->function)
        record->function(record->argument);
    else if (record->thread)
        record->thread->run(record->argument);
    delete record;
    return nullptr;
}
