#include "desktop/StatusNotifierWatcher.h"

#include <QDBusPendingCall>

namespace ombrix::test {

bool StatusNotifierWatcher::serve(QDBusConnection connection) {
    m_connection = connection;
    return m_connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                           QDBusConnection::ExportAllProperties) &&
           m_connection.registerService(QString::fromLatin1(kService));
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // An item names its bus name, or only its object path on the caller's connection.
    const QString item = service.startsWith(QLatin1Char('/')) ? message.service() : service;
    m_items.append(item);
    emit StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

void StatusNotifierWatcher::click(const QString& item, const char* method, int x, int y) {
    QDBusMessage call = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QString::fromLatin1(method));
    call.setArguments({x, y});
    // Not waited for: the test waits for what the click shows.
    m_connection.asyncCall(call);
}

} // namespace ombrix::test
