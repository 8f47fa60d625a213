#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

namespace ombrix::test {

// What a played tray host of an item's exported menu (com.canonical.dbusmenu) does on the bus: it calls the menu,
// and hears its two signals in its slots `propertiesUpdated(QDBusMessage)` and `layoutUpdated(QDBusMessage)`.
class PlayedMenuHost : public QObject {
protected:
    PlayedMenuHost(QDBusConnection connection, QString service, QString path);

    QDBusMessage call(const QString& method, const QVariantList& arguments) const;
    // Listens to the menu's signals; answers whether it could.
    bool listen();

    QDBusConnection m_connection;
    QString m_service;
    QString m_path;
};

} // namespace ombrix::test
