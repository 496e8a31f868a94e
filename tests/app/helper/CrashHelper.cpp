// Test-only program: crashes on request with the crash handler installed,
// runs the crash-report mode like the player does, and exercises the
// logging start-up in a process of its own.
#include "MiniDumper.h"
#include "VPCrashReport.h"
#include "VPHtmlLog.h"
#include "VPModalBox.h"
#include "VPQuitSignals.h"
#include "VPSettings.h"
#include "ZTLogConfig.h"
#include "ZTThread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

volatile bool g_stopRecursion = false;

// An address in the never-mapped first page, but not null, so that the
// undefined-behaviour sanitizer lets the fault itself happen.
volatile uintptr_t g_badAddress = 16;

__attribute__((noinline)) void writeToBadAddress()
{
    *reinterpret_cast<volatile int *>(g_badAddress) = 1;
}

__attribute__((noinline)) int overflowStack(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (g_stopRecursion)
        return frame[0];
    return overflowStack(depth + 1) + frame[0];
}

// A media thread that overflows its stack without preparing anything itself.
class OverflowingThread : public ZTThread {
public:
    void run(void *) override { overflowStack(0); }
};

int crash(const char *mode)
{
    if (!strcmp(mode, "segv")) {
        writeToBadAddress();
    } else if (!strcmp(mode, "abort")) {
        abort();
    } else if (!strcmp(mode, "fpe")) {
        raise(SIGFPE);
    } else if (!strcmp(mode, "bus")) {
        raise(SIGBUS);
    } else if (!strcmp(mode, "ill")) {
        __builtin_trap();
    } else if (!strcmp(mode, "stack-overflow")) {
        return overflowStack(0);
    } else if (!strcmp(mode, "thread-segv")) {
        std::thread([] { writeToBadAddress(); }).join();
    } else if (!strcmp(mode, "thread-stack-overflow")) {
        std::thread([] {
            MiniDumper::prepareThread();
            overflowStack(0);
        }).join();
    } else if (!strcmp(mode, "media-thread-stack-overflow")) {
        auto *thread = new OverflowingThread;
        thread->start(nullptr);
        thread->join();
        thread->release();
    } else if (!strcmp(mode, "segv-after-removing-log")) {
        QDir(VPSettings::logPath()).removeRecursively();
        writeToBadAddress();
    } else if (!strcmp(mode, "segv-unwritable")) {
        // Every write to a file fails, as on a full disk. The report process
        // lifts the limit again (see main).
        signal(SIGXFSZ, SIG_IGN);
        rlimit noFiles{0, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &noFiles);
        writeToBadAddress();
    } else {
        return 2;
    }
    return 3;
}

} // namespace

int main(int argc, char **argv)
{
    // Deliberate crashes leave no core files behind.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    // Answers the crash box and records what it showed.
    VPModalBox::setAnswerHook([](const QMessageBox &box) {
        qDebug().noquote() << QStringLiteral("crash box: title=[%1] icon=%2 buttons=%3")
                                  .arg(box.windowTitle())
                                  .arg(int(box.icon()))
                                  .arg(int(box.standardButtons()));
        return QMessageBox::Ok;
    });
    if (VPCrashReport::isRequested(argc, argv)) {
        rlimit anySize{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &anySize);
        return VPCrashReport::run(argc, argv);
    }
    if (argc < 2)
        return 2;

    if (!strcmp(argv[1], "redirect") && argc == 3) {
        ZTLogConfig *config = new ZTLogConfig;
        config->redirectOutput(argv[2]);
        config->release();
        printf("note on standard output\n");
        fflush(stdout);
        fprintf(stderr, "note on standard error\n");
        fflush(stderr);
        return 0;
    }
    if (!strcmp(argv[1], "quit-signals")) {
        // "quit-signals [slow]": ends with 0 on the first quit signal, or
        // with "slow" takes a minute to end, as a hung shutdown would.
        const bool slow = argc > 2 && !strcmp(argv[2], "slow");
        QCoreApplication application(argc, argv);
        VPQuitSignals quitSignals;
        QObject::connect(&quitSignals, &VPQuitSignals::quitRequested, &application, [&application, slow](int number) {
            printf("quit requested %d\n", number);
            fflush(stdout);
            VPQuitSignals::markShuttingDown();
            if (slow) {
                printf("shutting down\n");
                fflush(stdout);
                for (int second = 0; second < 60; ++second)
                    sleep(1);
            }
            application.exit(0);
        });
        printf("ready\n");
        fflush(stdout);
        return application.exec();
    }
    if (!strcmp(argv[1], "start-logging")) {
        VPHtmlLog::startLogging();
        qWarning("logging started");
        printf("framework note\n");
        fflush(stdout);
        return 0;
    }

    MiniDumper miniDumper;
    return crash(argv[1]);
}
