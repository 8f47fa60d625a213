#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace ombrix {

// Follows the desktop's StatusNotifier watcher on the session bus, as a panel that starts, stops and restarts shows
// it: a tray host that shows items on the bus is there while a watcher holds its name and says a host registered
// with it. Main thread only.
//
// A watcher that holds the name may not answer yet: at login Plasma's takes its name before its object is there,
// and may answer only after the call's limit while the rest of the session loads. It may say no host is there before
// the panel's host registers, and it never signals the host's coming (Plasma's does not). So while a watcher holds
// the name and has not said a host is there, it is asked again. A slow login may bring the panel's host a minute or
// more after its watcher: while a session may still be starting, the gap between questions stays at a few seconds,
// so the icon comes soon after the host; past that it grows to a limit, so a watcher that never has a host is asked
// seldom. The session counts as starting from the watch's start, and again from a new watcher and from every answer
// that says something new (its first answer, a host, no host after a host, a failure after answers), which is when
// the rest of the panel comes.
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
        // How long a session may still be starting, and the longest gap meanwhile.
        std::chrono::milliseconds starting{std::chrono::minutes(3)};
        std::chrono::milliseconds startingGapAtMost{3000};
        std::chrono::milliseconds gapAtMost{60000};

        // The gap that follows `gap`, `since` the session began to count as starting.
        std::chrono::milliseconds after(std::chrono::milliseconds gap, std::chrono::milliseconds since) const;
    };

    // The watch's time, which tests play: a steady clock, and waits that call `fire` once `after` has passed unless
    // the function they answer is called first. Left empty: the process's steady clock and the event loop's timers.
    struct Time {
        std::function<std::chrono::steady_clock::time_point()> now;
        std::function<std::function<void()>(std::chrono::milliseconds after, std::function<void()> fire)> wait;
    };

    explicit StatusNotifierWatch(QDBusConnection connection, QObject* parent = nullptr);
    StatusNotifierWatch(QDBusConnection connection, Pace pace, Time time = {}, QObject* parent = nullptr);
    ~StatusNotifierWatch() override;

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
    // What the watcher said last.
    enum class Heard { nothing, failure, noHost, host };

    void heard(Heard what);
    // The session counts as starting from now.
    void startingNow();
    void stopWaiting();

    QDBusConnection m_connection;
    Pace m_pace;
    Time m_time;
    QDBusServiceWatcher m_names;
    bool m_answered = false;
    Heard m_heard = Heard::nothing;
    // Questions sent and not yet answered.
    int m_open = 0;
    // Cancels the wait for the next question; empty while none waits.
    std::function<void()> m_waiting;
    std::chrono::steady_clock::time_point m_startingSince;
    std::chrono::milliseconds m_gap;
    // A watcher that fails every question is said once in the log, until one answers.
    bool m_failureLogged = false;
};

} // namespace ombrix
