#pragma once

#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

// The global menu service of a desktop that shows application menu bars
// itself, as far as an application speaks to it: windows register the
// object path of their exported menu and unregister it again. Registered
// on the test's own session bus, under the service name and path the
// desktop uses.
class GlobalMenuRegistrar : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.AppMenu.Registrar")
public:
    using QObject::QObject;

    // Takes the service name and path on the session bus.
    bool publish();

    int registeredCount() const { return m_menus.size(); }
    // The labels of the menu tree a registered window exports, read over
    // the bus as the desktop reads them: one [label, children] pair per
    // entry; separators read "-". Empty when nothing is registered.
    QVariantList exportedMenu() const;

public slots:
    void RegisterWindow(uint windowId, const QDBusObjectPath &menuObjectPath);
    void UnregisterWindow(uint windowId);

private:
    struct Registration {
        QString service;
        QString path;
    };
    QHash<uint, Registration> m_menus;
};
