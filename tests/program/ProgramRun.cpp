#include "ProgramRun.h"

#include "TavrelBuildConfig.h"
#include "TestFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// A local port on which nothing listens.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(30000);
    return tool.readAllStandardOutput();
}

bool toolSucceeds(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(30000) && tool.exitCode() == 0;
}

#if defined(__SANITIZE_ADDRESS__)
QString softwareGlDriver()
{
    for (const char *folder : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"}) {
        const QString path = QString::fromLatin1(folder) + "/swrast_dri.so";
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}
#endif

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

} // namespace

ProgramRun::ProgramRun() : m_environment(QProcessEnvironment::systemEnvironment())
{
    EXPECT_TRUE(m_home.isValid());
    const QString home = m_home.path();
    m_environment.insert("HOME", home);
    m_environment.insert("XDG_CONFIG_HOME", home + "/.config");
    m_environment.insert("XDG_DATA_HOME", home + "/.local/share");
    m_environment.insert("XDG_CACHE_HOME", home + "/.cache");
    m_environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    m_environment.insert("SDL_AUDIODRIVER", "disk");
    m_environment.insert("SDL_DISKAUDIOFILE", home + "/sound.raw");
    m_environment.insert("TAVREL_UPDATE_BASE_URL", QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
#if defined(__SANITIZE_ADDRESS__)
    // A report must end the program with an exit code the test sees, not
    // with an abort that starts the crash report, and land where the test
    // can print it.
    QString options = m_environment.value("ASAN_OPTIONS") + ":abort_on_error=0:log_path=" + home + "/sanitizer";
    // The software OpenGL driver is unloaded before the leak check, so its
    // own leaks could not be told from the program's; kept loaded, they
    // match its suppression.
    const QString driver = softwareGlDriver();
    if (!driver.isEmpty()) {
        options += ":verify_asan_link_order=0";
        m_environment.insert("LD_PRELOAD", driver);
    }
    m_environment.insert("ASAN_OPTIONS", options);
#endif
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramRun::~ProgramRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

std::unique_ptr<QSettings> ProgramRun::store() const
{
    const QString file = m_environment.value("XDG_CONFIG_HOME") + "/" TAVREL_ORGANIZATION_ID "/videoplayer.conf";
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

void ProgramRun::start(const QStringList &arguments)
{
    m_process.setProcessEnvironment(m_environment);
    m_process.setWorkingDirectory(m_home.path());
    m_process.start(builtBinaryPath("tavrel-video-player"), arguments);
    EXPECT_TRUE(m_process.waitForStarted(30000));
}

unsigned ProgramRun::windowId()
{
    // Looked up on every use: while starting, the program's window can be
    // made again under a new id, and a request to the old one goes nowhere.
    // "--all": by default xdotool lists the windows that match the process
    // or the name, and another player's window has the same name.
    const QString pid = QString::number(m_process.processId());
    waitWithEvents([&] {
        // An ended program's window id may already name another client's.
        if (m_process.state() == QProcess::NotRunning) {
            m_window = 0;
            return true;
        }
        const QList<QByteArray> ids =
            runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid", pid, "--name", "Tavrel Video Player$"})
                .split('\n');
        unsigned found = 0;
        for (const QByteArray &id : ids) {
            const unsigned window = id.trimmed().toUInt();
            if (window && (!found || window == m_window))
                found = window;
        }
        m_window = found;
        return m_window != 0;
    });
    return m_window;
}

QString ProgramRun::windowTitle()
{
    return QString::fromUtf8(runTool("xdotool", {"getwindowname", QString::number(windowId())})).trimmed();
}

QImage ProgramRun::screenshot()
{
    const QString window = QString::number(windowId());
    runTool("xdotool", {"windowraise", window});
    return QImage::fromData(runTool("import", {"-window", window, "png:-"}), "PNG");
}

bool ProgramRun::pressKey(const QString &key)
{
    const QString window = QString::number(windowId());
    runTool("xdotool", {"windowfocus", "--sync", window});
    const bool pressed = toolSucceeds("xdotool", {"key", "--window", window, key});
    releaseKey(key);
    return pressed;
}

void ProgramRun::releaseKey(const QString &key)
{
    // A key that makes its window go (Escape on a dialog) leaves xdotool
    // without a window for the release: the key would stay down in the X
    // server and repeat into every later program on the display.
    runTool("xdotool", {"keyup", key});
}

bool ProgramRun::typeKey(const QString &key)
{
    // Without a window manager nobody gives the window the input focus: the
    // keys go to the window under the pointer, which stays inactive.
    runTool("xdotool", {"mousemove", "--window", QString::number(windowId()), "40", "300"});
    return toolSucceeds("xdotool", {"key", key});
}

bool ProgramRun::closeWindow()
{
    const unsigned window = windowId();
    if (!window)
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = internAtom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Waited for, not only flushed: an X server that finds the connection
    // already closed when it wakes drops the requests still unread on it,
    // and a busy server (a video playing) often wakes that late.
    xcb_generic_error_t *error =
        xcb_request_check(connection, xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                             reinterpret_cast<const char *>(&event)));
    const bool sent = error == nullptr;
    free(error);
    xcb_disconnect(connection);
    return sent;
}

int ProgramRun::waitForExit()
{
    const auto ended = [&] { return m_process.state() == QProcess::NotRunning; };
    // One close request is enough: a program that leaves it unanswered is at
    // fault, and the guard is only there to show where it hangs.
    waitWithEvents(ended);
    m_output += m_process.readAll();
    // A program that will not end is a fault to find: where each of its
    // threads waits goes into the failure's output.
    if (!ended())
        m_output +=
            "\nthe program did not end; its threads:\n"
            + runTool("gdb", {"-p", QString::number(m_process.processId()), "-batch", "-ex", "thread apply all bt 25"});
    for (const QFileInfo &report : QDir(m_home.path()).entryInfoList({"sanitizer.*"}, QDir::Files)) {
        QFile file(report.filePath());
        if (file.open(QIODevice::ReadOnly))
            m_output += file.readAll();
    }
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -2;
    return m_process.exitCode();
}

QByteArray ProgramRun::sound() const
{
    QFile file(m_environment.value("SDL_DISKAUDIOFILE"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int ProgramRun::waitForEnd(int guardMs)
{
    const bool ended = waitWithEvents([&] { return m_process.state() == QProcess::NotRunning; }, guardMs);
    m_output += m_process.readAll();
    for (const QFileInfo &report : QDir(m_home.path()).entryInfoList({"sanitizer.*"}, QDir::Files)) {
        QFile file(report.filePath());
        if (file.open(QIODevice::ReadOnly))
            m_output += file.readAll();
    }
    if (!ended)
        return -2;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -3;
}

bool ProgramRun::sendSignal(int signalNumber)
{
    const qint64 pid = m_process.processId();
    return pid > 0 && ::kill(static_cast<pid_t>(pid), signalNumber) == 0;
}

bool ProgramRun::hasWindowNamed(const QString &title)
{
    return !windowNamed(title).isEmpty();
}

QString ProgramRun::windowNamed(const QString &title)
{
    const QString pid = QString::number(m_process.processId());
    const QList<QByteArray> ids =
        runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^" + title + "$"}).split('\n');
    // The main window can bear a dialog's title (the program's name alone):
    // the dialog is another window.
    for (const QByteArray &id : ids) {
        const QString window = QString::fromLatin1(id).trimmed();
        if (!window.isEmpty() && window.toUInt() != m_window)
            return window;
    }
    return QString();
}

bool ProgramRun::pressKeyOn(const QString &title, const QString &key)
{
    const QString window = windowNamed(title);
    if (window.isEmpty())
        return false;
    runTool("xdotool", {"windowfocus", "--sync", window});
    const bool pressed = toolSucceeds("xdotool", {"key", "--window", window, key});
    releaseKey(key);
    return pressed;
}
