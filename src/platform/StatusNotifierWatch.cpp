#include "platform/StatusNotifierWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace ombrix {

namespace {

// A watcher answers at once; one that hangs leaves the item out of the tray until it answers or fails.
constexpr int kAnswerMs = 5000;

} // namespace

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)) {}

void StatusNotifierWatch::start() {
    if (!m_connection.isConnected()) {
        m_answered = true;
        emit noHost();
        return;
    }
    m_names.setConnection(m_connection);
    m_names.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_names.addWatchedService(QString::fromLatin1(kWatcher));
    connect(&m_names, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (!owner.isEmpty())
                    ask();
            });
    m_connection.connect(QString(), QString::fromLatin1(kWatcherPath), QString::fromLatin1(kWatcher),
                         QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(ask()));
    ask();
}

void StatusNotifierWatch::ask() {
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kWatcher), QString::fromLatin1(kWatcherPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({QString::fromLatin1(kWatcher), QStringLiteral("IsStatusNotifierHostRegistered")});
    get.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(get, kAnswerMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        const bool hosted = !reply.isError() && reply.value().variant().toBool();
        const bool first = !std::exchange(m_answered, true);
        if (hosted)
            emit hostFound(reply.reply().service());
        else if (first)
            emit noHost();
    });
}

} // namespace ombrix
