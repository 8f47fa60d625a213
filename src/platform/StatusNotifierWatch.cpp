#include "platform/StatusNotifierWatch.h"

#include "platform/SystemLog.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>

namespace ombrix {

namespace {

// The watcher's name has no owner: a watcher that takes it later is heard of then.
bool noWatcher(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection connection, QObject* parent)
    : StatusNotifierWatch(std::move(connection), Pace{}, parent) {}

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection connection, Pace pace, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_pace(pace), m_gap(pace.firstGap) {
    m_again.setSingleShot(true);
    connect(&m_again, &QTimer::timeout, this, &StatusNotifierWatch::ask);
}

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
                m_again.stop();
                if (owner.isEmpty())
                    return;
                // A new watcher, which may be as slow to answer at first as the last one was.
                m_gap = m_pace.firstGap;
                m_failureLogged = false;
                ask();
            });
    m_connection.connect(QString(), QString::fromLatin1(kWatcherPath), QString::fromLatin1(kWatcher),
                         QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(ask()));
    ask();
}

void StatusNotifierWatch::askAgain() {
    // An open question is followed up when it ends, by its answer or at its limit.
    if (m_open > 0 || m_again.isActive())
        return;
    m_again.start(m_gap);
    m_gap = std::min(m_gap * 2, m_pace.gapAtMost);
}

void StatusNotifierWatch::ask() {
    m_again.stop();
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kWatcher), QString::fromLatin1(kWatcherPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({QString::fromLatin1(kWatcher), QStringLiteral("IsStatusNotifierHostRegistered")});
    get.setAutoStartService(false);
    ++m_open;
    auto* pending =
        new QDBusPendingCallWatcher(m_connection.asyncCall(get, int(m_pace.answerWithin.count())), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        --m_open;
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        const bool hosted = !reply.isError() && reply.value().variant().toBool();
        const bool first = !std::exchange(m_answered, true);
        if (hosted) {
            m_again.stop();
            m_failureLogged = false;
            emit hostFound(reply.reply().service());
            return;
        }
        if (!reply.isError() || !noWatcher(reply.error())) {
            if (reply.isError() && !std::exchange(m_failureLogged, true))
                SystemLog::write(QStringLiteral("ombrix: the tray's watcher did not answer (") +
                                 reply.error().message() + QStringLiteral("); it is asked again"));
            askAgain();
        }
        if (first)
            emit noHost();
    });
}

} // namespace ombrix
