/*
 * Calls one exported menu's com.canonical.dbusmenu interface at the service and path given, and
 * routes its two signals to slots looked up by name on the object. A subclass must declare those
 * slots, or `listen` fails.
 */
#include "support/PlayedMenuHost.h"

#include "platform/ExportedMenuWire.h"

namespace ombrix::test {

namespace {

const QString kInterface = QStringLiteral("com.canonical.dbusmenu");

} // namespace

PlayedMenuHost::PlayedMenuHost(QDBusConnection connection, QString service, QString path)
    : m_connection(std::move(connection)), m_service(std::move(service)), m_path(std::move(path)) {}

QDBusMessage PlayedMenuHost::call(const QString& method, const QVariantList& arguments) const {
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, kInterface, method);
    message.setArguments(arguments);
    return message;
}

bool PlayedMenuHost::listen() {
    registerExportedMenuWire();
    // The && skips the second connection when the first fails, so false may leave one signal
    // connected.
    return m_connection.connect(m_service, m_path, kInterface, QStringLiteral("ItemsPropertiesUpdated"), this,
                                SLOT(propertiesUpdated(QDBusMessage))) &&
           m_connection.connect(m_service, m_path, kInterface, QStringLiteral("LayoutUpdated"), this,
                                SLOT(layoutUpdated(QDBusMessage)));
}

} // namespace ombrix::test
