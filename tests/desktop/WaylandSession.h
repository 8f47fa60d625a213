#pragma once

#include "desktop/StatusNotifierWatcher.h"
#include "desktop/VirtualInput.h"
#include "desktop/XDisplay.h"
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

// A Wayland desktop, as a sway user has one: headless sway (no screen, no input devices), a private session bus with
// a StatusNotifier watcher and a notification server of the test's own, and a real tallyport from the build left to
// choose its platform, with the bundled demonstration engine playing the tests' fixed frames. With no X server, or
// with sway's XWayland, which sway starts when the first X client comes (the session's programs then find it in
// DISPLAY, and tallyport runs on it). sway refuses to run as root: under root it runs as the unprivileged user every
// system has, in a folder handed to that user for the session, and lets root's programs on its X server. Everything
// it starts it stops, and its folders go with it.
class WaylandSession {
public:
    enum class XServer { none, xwayland };

    // A window of a program as sway holds it.
    struct Window {
        // sway's own id of it.
        qint64 id = -1;
        qint64 pid = -1;
        QString title;
        QString appId;
        QRect rect;
        bool floating = false;
        bool focused = false;
        // Its X11 window and the one it is a dialog of (XWayland); 0 otherwise.
        quint32 x11 = 0;
        quint32 transientFor = 0;
        // Its place in its workspace's floating windows, from the bottom: a window with a higher one is drawn over it.
        int layer = -1;
    };

    explicit WaylandSession(XServer x = XServer::none);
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

    // The test's own connection to sway's X server; none without XWayland.
    XDisplay* x() const { return m_xDisplay.get(); }

    // Input as a user gives it: a click of the mouse (a pointer of the test's own that sway takes for a real one), and
    // a key typed: with XWayland on the X server (xdotool), which hands it to the X window that has the keyboard;
    // without, on a keyboard of the test's own that sway takes for a real one, which sway hands to the window it gave
    // the keyboard.
    void click(const QPoint& at);
    void key(const char* name);
    // Launches tallyport a second time, which asks the running one to open its popover and ends; answers its exit
    // status.
    int launchAgain();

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
    XServer m_x;
    QString m_display;
    std::unique_ptr<VirtualPointer> m_pointer;
    std::unique_ptr<VirtualKeyboard> m_keyboard;
    std::unique_ptr<XDisplay> m_xDisplay;
    std::unique_ptr<PrivateBus> m_bus;
    QDBusConnection m_host{QString()};
    StatusNotifierWatcher m_watcher;
    FakeNotificationServer m_notifications;
    std::unique_ptr<QProcess> m_sway;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_app;
};

} // namespace ombrix::test
