/*
 * Starts a private D-Bus session through dbus-run-session and reads the bus address that the inner
 * shell echoes. Each client then runs against that bus because DBUS_SESSION_BUS_ADDRESS is set in
 * its environment, and property() is run() with a gdbus Properties.Get call on the MPRIS object
 * path. The destructor closes the shell's input, so the shell, and with it the bus, comes to an
 * end.
 */
#include "SessionBus.h"

#include <QProcessEnvironment>

SessionBus::SessionBus()
{
    // The shell prints the address and waits on its input: closing that ends
    // the shell, and dbus-run-session then ends its bus.
    m_session.start("dbus-run-session", {"--", "sh", "-c", "echo \"$DBUS_SESSION_BUS_ADDRESS\"; read _"});
    if (!m_session.waitForStarted(30000))
        return;
    QByteArray line;
    // Output can arrive in pieces, so reading goes on until a newline shows up; if none comes
    // within 30 s, the address is whatever arrived, possibly empty.
    while (!line.contains('\n') && m_session.waitForReadyRead(30000))
        line += m_session.readAllStandardOutput();
    m_address = QString::fromUtf8(line).trimmed();
}

SessionBus::~SessionBus()
{
    if (m_session.state() == QProcess::NotRunning)
        return;
    m_session.closeWriteChannel();
    // Closing the write channel ends the shell's read; the process is killed only if it still runs
    // after 30 s.
    if (!m_session.waitForFinished(30000)) {
        m_session.kill();
        m_session.waitForFinished(30000);
    }
}

QByteArray SessionBus::run(const QString &program, const QStringList &arguments, bool *ok) const
{
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
    client.setProcessEnvironment(environment);
    client.start(program, arguments);
    const bool finished = client.waitForFinished(30000);
    // A client that timed out, crashed or exited non-zero sets false; whatever it printed is
    // returned either way.
    if (ok)
        *ok = finished && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    return client.readAllStandardOutput();
}

QByteArray SessionBus::property(const QString &service, const QString &interface, const QString &name) const
{
    return run("gdbus", {"call", "--session", "--dest", service, "--object-path", "/org/mpris/MediaPlayer2", "--method",
                         "org.freedesktop.DBus.Properties.Get", interface, name});
}
