#pragma once

#include "desktop/StatusNotifierWatcher.h"
#include "support/FakeNotificationServer.h"
#include "support/PrivateBus.h"

#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace ombrix::test {

// A Wayland desktop with no X server, as a sway user has one: headless sway (no screen, no input devices, XWayland
// off), a private session bus with a StatusNotifier watcher and a notification server of the test's own, and a real
// tallyport from the build left to choose its platform, with the bundled demonstration engine playing the tests'
// fixed frames. sway refuses to run as root: under root it runs as the unprivileged user every system has, in a
// folder handed to that user for the session. Everything it starts it stops, and its folders go with it.
class WaylandSession {
public:
    // A window of a program as sway holds it.
    struct Window {
        qint64 pid = -1;
        QString title;
        QString appId;
        QRect rect;
        bool floating = false;
    };

    WaylandSession();
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // What this machine lacks, which skips the test; empty when all is there.
    const QString& missing() const { return m_missing; }
    // Why the session did not come up; empty once tallyport's item is on the bus.
    const QString& failure() const { return m_failure; }

    qint64 pid() const { return m_app ? m_app->processId() : -1; }
    StatusNotifierWatcher& watcher() { return m_watcher; }
    FakeNotificationServer& notifications() { return m_notifications; }
    // A connection of the test's own to the session's bus, as a tray host has.
    QDBusConnection& bus() { return m_host; }

    // Every window sway holds, tiled or floating, as it stands now; none when sway does not answer.
    std::optional<QList<Window>> windows() const;
    // tallyport's windows among them.
    QList<Window> ownWindows() const;
    // The first output's area.
    QRect output() const;

    // Saves a picture of the whole output under the build's test output, when grim is installed.
    void shoot(const QString& name) const;

    // The end of tallyport's output (and sway's), for a failure's message.
    QString log() const;
    // tallyport's whole output so far.
    QString programOutput() const;

private:
    bool start();
    bool startCompositor();
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit, const QString& what);
    QString swaymsg(const QStringList& arguments) const;
    std::optional<nlohmann::json> tree() const;

    QString m_missing;
    QString m_failure;
    QTemporaryDir m_home;
    // The compositor's own folder (its runtime folder, config and sockets), which its user must own.
    QTemporaryDir m_compositorHome;
    QString m_waylandSocket;
    QString m_swaySocket;
    std::unique_ptr<PrivateBus> m_bus;
    QDBusConnection m_host{QString()};
    StatusNotifierWatcher m_watcher;
    FakeNotificationServer m_notifications;
    std::unique_ptr<QProcess> m_sway;
    std::unique_ptr<QProcess> m_app;
};

} // namespace ombrix::test
