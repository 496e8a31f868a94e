/*
 * Hands a file to an already running player by calling its MPRIS interfaces on the session bus
 * under a fixed service name. handOff gives up when there is no bus or nobody holds that name.
 * Otherwise it sends OpenUri with the path as a file URL. Only after a proper reply does it also
 * send Raise, whose result it does not check.
 */
#include "VPSingleInstance.h"

#include "VPMediaControls.h"
#include "VPSettings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

QString VPSingleInstance::serviceName()
{
    return QString::fromLatin1(VPMediaControls::ServicePrefix) + QStringLiteral("tavrel_video_player");
}

bool VPSingleInstance::isEnabled()
{
    return VPSettings::settings().value(QString::fromLatin1(SettingKey), true).toBool();
}

bool VPSingleInstance::handOff(const QString &path, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface *registry = bus.interface();
    // Checking the registry first avoids waiting out timeoutMs when no player runs.
    if (!bus.isConnected() || !registry || !registry->isServiceRegistered(serviceName()))
        return false;
    const QString objectPath = QString::fromLatin1(VPMediaControls::ObjectPath);
    QDBusMessage open = QDBusMessage::createMethodCall(
        serviceName(), objectPath, QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("OpenUri"));
    open << QUrl::fromLocalFile(path).toString();
    // A player that does not answer (hung) is not trusted with the file.
    if (bus.call(open, QDBus::Block, timeoutMs).type() != QDBusMessage::ReplyMessage)
        return false;
    QDBusMessage raise = QDBusMessage::createMethodCall(
        serviceName(), objectPath, QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"));
    bus.call(raise, QDBus::Block, timeoutMs);
    return true;
}
