#include "platform/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace ombrix {

DesktopNotifications::DesktopNotifications(QDBusConnection bus) : m_bus(std::move(bus)) {}

QString DesktopNotifications::escaped(const QString& body) {
    // Quotes are escaped too: a server may put the body inside an attribute.
    QString text = body.toHtmlEscaped();
    text.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return text;
}

void DesktopNotifications::post(const QString& title, const QString& body) {
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << kApplicationName << quint32(0) << QString() << title << escaped(body) << QStringList() << QVariantMap()
         << qint32(-1);
    call.setAutoStartService(true);
    // The answer (the notification's number) is of no use; the call is only sent.
    m_bus.asyncCall(call);
}

} // namespace ombrix
