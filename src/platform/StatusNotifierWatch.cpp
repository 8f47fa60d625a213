/*
 * Asks the session bus's StatusNotifier watcher whether a host has registered, and keeps asking
 * until one has. The first ask happens at start. Later asks come when a new owner takes the
 * watcher's name, when a host registers, or after a timed gap. Pace sets those gaps. Time provides
 * the clock and the cancellable waits; tests can replace both. m_open and m_waiting keep at most
 * one follow-up pending, and the starting time is reset on each change in what was heard. Results
 * go out as hostFound, or as noHost for the first answer only.
 */
#include "platform/StatusNotifierWatch.h"

#include "platform/SystemLog.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace ombrix {

namespace {

// The watcher's name has no owner: a watcher that takes it later is heard of then.
bool noWatcher(const QDBusError& error) {
    // Either error means no watcher owns the name, so asking again is pointless; the owner-change
    // handler in start() asks once one does.
    return error.type() == QDBusError::ServiceUnknown ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

std::chrono::milliseconds StatusNotifierWatch::Pace::after(std::chrono::milliseconds gap,
                                                           std::chrono::milliseconds since) const {
    // With the defaults, gaps go 1000, 2000, 3000, 3000… in the first three minutes; after that
    // they double from there (6000, 12000 …) up to 60000.
    return std::min(gap * 2, since < starting ? startingGapAtMost : gapAtMost);
}

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection connection, QObject* parent)
    : StatusNotifierWatch(std::move(connection), Pace{}, {}, parent) {}

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection connection, Pace pace, Time time, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_pace(pace), m_time(std::move(time)),
      m_gap(pace.firstGap) {
    if (!m_time.now)
        m_time.now = std::chrono::steady_clock::now;
    if (!m_time.wait) {
        // Each wait is a single-shot timer owned by the watch; it deletes itself after firing.
        m_time.wait = [this](std::chrono::milliseconds after, std::function<void()> fire) -> std::function<void()> {
            auto* timer = new QTimer(this);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, [timer, fire = std::move(fire)] {
                timer->deleteLater();
                fire();
            });
            timer->start(after);
            // Holds the timer by QPointer, so cancelling after it fired and was deleted does
            // nothing.
            return [timer = QPointer<QTimer>(timer)] {
                if (!timer)
                    return;
                timer->stop();
                timer->deleteLater();
            };
        };
    }
    m_startingSince = m_time.now();
}

StatusNotifierWatch::~StatusNotifierWatch() { stopWaiting(); }

void StatusNotifierWatch::start() {
    // Without a bus no question can be sent: the one and only answer is no host.
    if (!m_connection.isConnected()) {
        m_answered = true;
        emit noHost();
        return;
    }
    startingNow();
    m_names.setConnection(m_connection);
    m_names.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_names.addWatchedService(QString::fromLatin1(kWatcher));
    connect(&m_names, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // Any change of owner voids the pending wait; an empty owner means the name was
                // released, and nothing is asked until someone takes it.
                stopWaiting();
                if (owner.isEmpty())
                    return;
                // A new watcher, which may be as slow to answer at first as the last one was, with a host to come.
                m_heard = Heard::nothing;
                startingNow();
                m_failureLogged = false;
                ask();
            });
    // The signal is taken from any sender at the watcher's path and interface, and each one starts
    // a fresh question.
    m_connection.connect(QString(), QString::fromLatin1(kWatcherPath), QString::fromLatin1(kWatcher),
                         QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(ask()));
    ask();
}

void StatusNotifierWatch::startingNow() {
    m_startingSince = m_time.now();
    m_gap = m_pace.firstGap;
}

void StatusNotifierWatch::heard(Heard what) {
    // Only a change in what the watcher says restarts the starting window; a repeated answer lets
    // the gap keep growing.
    if (std::exchange(m_heard, what) != what)
        startingNow();
}

void StatusNotifierWatch::stopWaiting() {
    if (const std::function<void()> cancel = std::exchange(m_waiting, {}))
        cancel();
}

void StatusNotifierWatch::askAgain() {
    // An open question is followed up when it ends, by its answer or at its limit.
    if (m_open > 0 || m_waiting)
        return;
    m_waiting = m_time.wait(m_gap, [this] {
        m_waiting = {};
        ask();
    });
    // The wait just scheduled uses the current gap; the next one is worked out from the time since
    // starting.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(m_time.now() - m_startingSince);
    m_gap = m_pace.after(m_gap, since);
}

void StatusNotifierWatch::ask() {
    // A question asked early, from a signal, replaces the one that was waiting for its gap.
    stopWaiting();
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kWatcher), QString::fromLatin1(kWatcherPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({QString::fromLatin1(kWatcher), QStringLiteral("IsStatusNotifierHostRegistered")});
    // Asking must not start a watcher through bus activation; only a watcher already running
    // counts.
    get.setAutoStartService(false);
    ++m_open;
    auto* pending =
        new QDBusPendingCallWatcher(m_connection.asyncCall(get, int(m_pace.answerWithin.count())), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        --m_open;
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        const bool hosted = !reply.isError() && reply.value().variant().toBool();
        // Reads and sets the flag in one step, so noHost goes out only for the first answer of the
        // watch's life.
        const bool first = !std::exchange(m_answered, true);
        if (hosted) {
            stopWaiting();
            heard(Heard::host);
            m_failureLogged = false;
            // The reply's sender is the watcher's unique name, which the item registers with.
            emit hostFound(reply.reply().service());
            return;
        }
        // A "no" or any other error is asked again later; a missing watcher waits for the
        // owner-change signal instead.
        if (!reply.isError() || !noWatcher(reply.error())) {
            heard(reply.isError() ? Heard::failure : Heard::noHost);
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
