#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace ombrix {

// Follows the desktop's StatusNotifier watcher on the session bus, as a panel that starts, stops and restarts shows
// it: a tray host that shows items on the bus is there while a watcher holds its name and says a host registered
// with it. Main thread only.
//
// A watcher that holds the name may not answer yet: at login Plasma's takes its name before its object is there,
// and may answer only after the call's limit while the rest of the session loads. It may say no host is there before
// the panel's host registers, and it never signals the host's coming (Plasma's does not). So while a watcher holds
// the name and has not said a host is there, it is asked again, the gap between questions doubling up to a limit.
class StatusNotifierWatch : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

    // How long a question may wait for its answer, and the gaps between questions to a watcher that has not said a
    // host is there.
    struct Pace {
        std::chrono::milliseconds answerWithin{5000};
        std::chrono::milliseconds firstGap{1000};
        std::chrono::milliseconds gapAtMost{60000};
    };

    explicit StatusNotifierWatch(QDBusConnection connection, QObject* parent = nullptr);
    StatusNotifierWatch(QDBusConnection connection, Pace pace, QObject* parent = nullptr);

    // Asks now, and again whenever a watcher takes the name or a host registers with it.
    void start();
    // The watcher that said a host is there did not take the item: it is asked again after the next gap.
    void askAgain();

signals:
    // A watcher with a host is there; `watcher` is its connection's unique name, which changes when it restarts.
    void hostFound(const QString& watcher);
    // The first question found no watcher, or one without a host.
    void noHost();

private slots:
    void ask();

private:
    QDBusConnection m_connection;
    Pace m_pace;
    QDBusServiceWatcher m_names;
    bool m_answered = false;
    // Questions sent and not yet answered.
    int m_open = 0;
    QTimer m_again;
    std::chrono::milliseconds m_gap;
    // A watcher that fails every question is said once in the log, until one answers.
    bool m_failureLogged = false;
};

} // namespace ombrix
