#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the session's requests to end the program (SIGINT from a terminal,
// SIGTERM at logout or from kill, SIGHUP when the terminal goes) into a Qt
// signal on the main thread. The handler only writes the signal's number
// into a pipe whose other end a socket notifier watches, which is all a
// signal handler may safely do. Once the program is ending, a second SIGINT
// ends it at once, as a user pressing Ctrl+C again expects.
class VPQuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process.
    explicit VPQuitSignals(QObject *parent = nullptr);
    // Gives the signals back their default action.
    ~VPQuitSignals() override;

    // Marks the program as ending (a quit request was acted on, or the
    // window was closed): from now on SIGINT ends the process at once.
    static void markShuttingDown();
    // The signals handled: SIGINT, SIGTERM, SIGHUP.
    static const int *handledSignals(int *count);

signals:
    // Queued to the main thread for each signal received.
    void quitRequested(int signalNumber);

private slots:
    void readPipe();

private:
    // Main thread only; owned. The signal handler reaches only the pipe.
    QSocketNotifier *m_notifier;
};
