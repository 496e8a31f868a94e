/*
 * Stands in for the desktop's global menu registrar on the test's session bus. publish exports
 * this object's slots at the registrar path and claims the service name. Windows then call
 * RegisterWindow and UnregisterWindow, which keep a table from window id to the bus name and path
 * of their menu. exportedMenu calls GetLayout on one entry of that table and turns the reply into
 * nested [label, children] lists.
 */
#include "GlobalMenuRegistrar.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const char ServiceName[] = "com.canonical.AppMenu.Registrar";
const char ServicePath[] = "/com/canonical/AppMenu/Registrar";

// One node of a com.canonical.dbusmenu layout, "(ia{sv}av)", as
// [label, children].
QVariantList readLayout(const QDBusArgument &argument)
{
    int id = 0;
    QVariantMap properties;
    QVariantList children;
    argument.beginStructure();
    argument >> id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // Each child arrives wrapped in a variant holding its own "(ia{sv}av)" structure, so it is
        // unwrapped and read by the same function, depth first.
        children.append(QVariant(readLayout(child.variant().value<QDBusArgument>())));
    }
    argument.endArray();
    argument.endStructure();
    const QString label = properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                              ? QStringLiteral("-")
                              : properties.value(QStringLiteral("label")).toString();
    return {label, QVariant(children)};
}

} // namespace

bool GlobalMenuRegistrar::publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The && chain stops at the first failure, and the object path is exported before the service
    // name is claimed.
    return bus.isConnected() && bus.registerObject(QLatin1String(ServicePath), this, QDBusConnection::ExportAllSlots)
           && bus.registerService(QLatin1String(ServiceName));
}

void GlobalMenuRegistrar::RegisterWindow(uint windowId, const QDBusObjectPath &menuObjectPath)
{
    // The windows of the test run export their menus on the test's own
    // connection.
    m_menus.insert(windowId, {QDBusConnection::sessionBus().baseService(), menuObjectPath.path()});
}

void GlobalMenuRegistrar::UnregisterWindow(uint windowId)
{
    m_menus.remove(windowId);
}

QVariantList GlobalMenuRegistrar::exportedMenu() const
{
    if (m_menus.isEmpty())
        return {};
    // QHash order is unspecified, so with several windows registered any one of their menus may be
    // read.
    const Registration registration = m_menus.begin().value();
    QDBusMessage call = QDBusMessage::createMethodCall(
        registration.service, registration.path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // GetLayout arguments: parent id 0 (the root), recursion depth -1 (the whole tree), and an
    // empty property list (all properties).
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        qWarning("GetLayout failed: %s", qUtf8Printable(reply.errorMessage()));
        return {};
    }
    // The layout is the reply's second argument; only the root's children list is returned, and
    // the root's own label is dropped.
    return readLayout(reply.arguments().at(1).value<QDBusArgument>()).at(1).toList();
}
