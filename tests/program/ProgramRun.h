#pragma once

#include "EventLoopWait.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One run of the built program on the test's X display, with a home, a
// settings store and a sound file (SDL's disk driver) of its own, and an
// update service address that refuses connections.
class ProgramRun {
public:
    ProgramRun();
    ~ProgramRun();

    // The settings store the program will use (and has used, once it ended).
    std::unique_ptr<QSettings> store() const;
    QString folder() const { return m_home.path(); }
    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }

    void start(const QStringList &arguments);
    // The program's main window, 0 when it never appeared or the program
    // ended.
    unsigned windowId();
    // The main window's title.
    QString windowTitle();
    // The main window as it is on the screen.
    QImage screenshot();
    // Keys pressed on the main window, for example "Up".
    bool pressKey(const QString &key);
    // A key from the keyboard through the X server, with the pointer over the
    // window but the window not made active.
    bool typeKey(const QString &key);
    // Asks the main window to close, as a window manager would; false when
    // the X server refused the request (no such window).
    bool closeWindow();
    // The exit code; -2 when it did not end.
    int waitForExit();
    // Waits for the end without asking the window to close: the exit code,
    // -2 when it did not end within guardMs, -3 when a signal ended it.
    int waitForEnd(int guardMs = 60000);
    // Sends a signal to the program.
    bool sendSignal(int signalNumber);
    qint64 processId() const { return m_process.processId(); }
    // Whether a window named `title` of the program is on the screen.
    bool hasWindowNamed(const QString &title);
    // A key pressed on the program's window named `title` (a dialog of its
    // own); false when there is none.
    bool pressKeyOn(const QString &title, const QString &key);
    // The bytes the sound device was given so far.
    QByteArray sound() const;
    QByteArray output() const { return m_output; }

private:
    // The first visible window of the program named `title`, empty if none.
    QString windowNamed(const QString &title);
    // Lets go of key in the X server, whatever became of the window it went to.
    static void releaseKey(const QString &key);

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_process;
    unsigned m_window = 0;
    QByteArray m_output;
};
