/*
 * Sends notifications to the desktop's notification server over the session bus without blocking,
 * and passes on its action and close signals. post sends at once while fewer than kInFlightBound
 * calls await an answer; otherwise it queues within the count and text bounds, or drops the post
 * and logs once. Each answered call, reply or error, lets send take the next queued post, so
 * m_inFlight, m_waiting and m_waitingText change together.
 */
#include "platform/DesktopNotifications.h"

#include "platform/SystemLog.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace ombrix {

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    // Without a connection nothing is subscribed, and post and close return early as well.
    if (!m_bus.isConnected())
        return;
    // Any sender may emit these signals under the server's name; only the numbers we were given are acted on.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

QString DesktopNotifications::escaped(const QString& body) {
    // Quotes are escaped too: a server may put the body inside an attribute.
    QString text = body.toHtmlEscaped();
    // toHtmlEscaped leaves the single quote as it is.
    text.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return text;
}

void DesktopNotifications::post(const QString& title, const QString& body) {
    Notice notice;
    notice.title = title;
    notice.body = body;
    post(notice, {});
}

void DesktopNotifications::post(const Notice& notice, std::function<void(quint32 id)> posted) {
    if (!m_bus.isConnected())
        return;
    if (m_inFlight < kInFlightBound) {
        send({notice, std::move(posted)});
        return;
    }
    // Counted in UTF-16 units: a 10-unit title and a 90-unit body take 100 of the shared budget.
    const qsizetype text = notice.title.size() + notice.body.size();
    if (m_waiting.size() >= size_t(kWaitingBound) || m_waitingText + text > kWaitingText) {
        // exchange logs only on the first drop; answered clears the flag once the queue is empty.
        if (!std::exchange(m_dropping, true))
            SystemLog::write(kDroppedLine);
        return;
    }
    m_waitingText += text;
    m_waiting.push_back({notice, std::move(posted)});
}

void DesktopNotifications::send(Post post) {
    const Notice& notice = post.notice;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Arguments in Notify's order: application name, replaced id, an empty icon, summary, body,
    // actions, an empty hints map, timeout.
    call << kApplicationName << notice.replaces << QString() << notice.title << escaped(notice.body) << notice.actions
         << QVariantMap() << notice.timeout;
    call.setAutoStartService(true);
    ++m_inFlight;
    // Every call is watched, answer or not: its end makes room for the next.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, posted = std::move(post.posted)] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        // answered runs before the callback, so a callback that posts again finds the freed slot.
        answered();
        if (posted && reply.isValid())
            posted(reply.value());
    });
}

void DesktopNotifications::answered() {
    --m_inFlight;
    if (m_waiting.empty()) {
        m_dropping = false;
        return;
    }
    Post next = std::move(m_waiting.front());
    m_waiting.pop_front();
    // The budget is given back with the same count that was added when the post was queued.
    m_waitingText -= next.notice.title.size() + next.notice.body.size();
    send(std::move(next));
}

void DesktopNotifications::close(quint32 id) {
    if (!m_bus.isConnected() || id == 0)
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    m_bus.asyncCall(call);
}

void DesktopNotifications::onActionInvoked(uint id, const QString& key) { emit actionInvoked(id, key); }

void DesktopNotifications::onClosed(uint id, uint) { emit closed(id); }

} // namespace ombrix
