/*
 * Records Notify calls together with the ids it hands out, can hold their replies back, and
 * announces closes through the interface's signals on the connection `serve` stored.
 */
#include "support/FakeNotificationServer.h"

#include <utility>

namespace ombrix::test {

bool FakeNotificationServer::serve(QDBusConnection connection) {
    m_connection = connection;
    return connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
           connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint FakeNotificationServer::Notify(const QString& application, uint replaces, const QString& icon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int timeout) {
    // As servers do: a number it still shows is replaced in place, any other gets a new one.
    bool showing = false;
    if (replaces != 0)
        for (const Shown& earlier : shown)
            showing = showing || (earlier.id == replaces && !closedByCaller.contains(replaces));
    const quint32 id = replaces != 0 && showing ? replaces : ++m_last;
    shown.append({application, replaces, icon, summary, body, actions, hints, timeout, id});
    if (holding) {
        // The slot's return value is then not sent; `answerHeld` replies later with the same id.
        setDelayedReply(true);
        m_held.append({message(), id});
    }
    return id;
}

void FakeNotificationServer::answerHeld() {
    // Empties the list before sending, and sends in the order the calls came.
    for (const auto& [call, id] : std::exchange(m_held, {}))
        m_connection.send(call.createReply(id));
}

void FakeNotificationServer::CloseNotification(uint id) {
    closedByCaller.append(id);
    // Reason 3 is a close by a call; `dismissByUser` sends 2.
    emit NotificationClosed(id, 3);
}

} // namespace ombrix::test
