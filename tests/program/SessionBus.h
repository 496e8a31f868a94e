#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A session bus of the test's own, from dbus-run-session; it ends when this
// object goes. gdbus and dbus-send talk to it as the desktop's media
// controls would.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();

    // The bus's address (DBUS_SESSION_BUS_ADDRESS); empty when it did not start.
    QString address() const { return m_address; }

    // Runs a client (gdbus, dbus-send) on this bus; its standard output, and
    // false in ok when it failed.
    QByteArray run(const QString &program, const QStringList &arguments, bool *ok = nullptr) const;
    // org.freedesktop.DBus.Properties.Get as gdbus prints it.
    QByteArray property(const QString &service, const QString &interface, const QString &name) const;

private:
    QProcess m_session;
    QString m_address;
};
