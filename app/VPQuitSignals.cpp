#include "VPQuitSignals.h"

#include <QDebug>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The self-pipe: written by the handler, read on the main thread.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_shuttingDown{false};

void onQuitSignal(int signalNumber)
{
    const int savedErrno = errno;
    if (signalNumber == SIGINT && g_shuttingDown.load()) {
        // Ctrl+C again while the program is already ending: the user does
        // not want to wait. The default action reports the signal to the
        // parent as the cause of the end.
        signal(SIGINT, SIG_DFL);
        raise(SIGINT);
    }
    g_shuttingDown.store(true);
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request; this one may be dropped.
    ssize_t written;
    do {
        written = write(g_pipe[1], &number, 1);
    } while (written < 0 && errno == EINTR);
    errno = savedErrno;
}

bool makePipe()
{
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    return true;
}

} // namespace

VPQuitSignals::VPQuitSignals(QObject *parent) : QObject(parent), m_notifier(nullptr)
{
    if (!makePipe()) {
        qWarning("quit signals: no pipe (errno %d); SIGINT, SIGTERM and SIGHUP end the program at once", errno);
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &VPQuitSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the request is handled by the event
    // loop, not by failing whatever the thread was doing.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kHandledSignals)
        sigaction(signalNumber, &action, nullptr);
}

VPQuitSignals::~VPQuitSignals()
{
    // SIGINT keeps its handler: a second one during the rest of the shutdown
    // must still end the program at once.
    markShuttingDown();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signalNumber : kHandledSignals) {
        if (signalNumber != SIGINT)
            sigaction(signalNumber, &fallback, nullptr);
    }
    delete m_notifier;
    m_notifier = nullptr;
}

void VPQuitSignals::markShuttingDown()
{
    g_shuttingDown.store(true);
}

const int *VPQuitSignals::handledSignals(int *count)
{
    *count = static_cast<int>(sizeof kHandledSignals / sizeof kHandledSignals[0]);
    return kHandledSignals;
}

void VPQuitSignals::readPipe()
{
    unsigned char number = 0;
    ssize_t got;
    while ((got = read(g_pipe[0], &number, 1)) == 1) {
        qInfo("quit signal %d received", int(number));
        emit quitRequested(int(number));
    }
}
