#pragma once

#include "desktop/StatusNotifierWatcher.h"
#include "desktop/XDisplay.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace ombrix::test {

// A desktop of the test's own, as a user's session has one: an X server (Xvfb, on a display number it picks
// itself), a window manager (openbox, XFCE's xfwm4 without XFCE's desktop, or Plasma's kwin_x11 without Plasma's shell,
// each without compositing unless asked), a tray host, a private session bus, and a real tallyport from the build with
// the bundled demonstration engine playing a fixed set of frames. Everything it starts it stops.
//
// The tray host is trayer along the top edge (an XEmbed tray whose panel reserves no strip of the screen), tint2
// along the bottom (an XEmbed tray and task list that reserves its strip), or a StatusNotifier watcher on the bus
// (the icon then has no window; the test plays the host).
class DesktopSession {
public:
    enum class Tray { trayer, tint2, statusNotifier };
    enum class Manager { openbox, xfwm4, kwin };

    // What else a session may differ in: the screen's size, the frames the engine plays (a fixture's name, or the
    // frames themselves), and how Qt scales the program's screen.
    struct Setup {
        QSize screen{1280, 800}; // as wide as a laptop's, and about as high as the menu is tall
        QString frames = QStringLiteral("desktop/frames.json");
        QByteArray framesText{}; // the frames' JSON, in place of the fixture's when not empty
        // The program's scale, set by `scaleVariable` (QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS); the screen's size
        // above is in the X server's pixels.
        double scale = 1;
        QString scaleVariable = QStringLiteral("QT_SCALE_FACTOR");
        // The monitors the screen is split into (RandR monitors, in the X server's pixels), the last one holding the
        // screen's output; none: one monitor, the whole screen.
        QList<QRect> monitors{};
        // Runs once the window manager and the tray host are up, before tallyport starts: a desktop's program that
        // was there first (a settings manager, a panel). It answers why it failed, empty when it did not.
        std::function<QString(const QString& display)> beforeProgram{};
        Manager manager = Manager::openbox;
        // Whether translucent windows are drawn: xfwm4 and kwin composite themselves, openbox runs beside a
        // compositing manager of its own (xcompmgr).
        bool compositing = false;
        // Whether the engine serves its sample accounts page; without one, every read of it fails.
        bool accountsPage = true;
    };

    explicit DesktopSession(Tray tray);
    DesktopSession(Tray tray, const Setup& setup);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // A program this machine lacks, which skips the test; empty when all are there.
    const QString& missing() const { return m_missing; }
    // Why the session did not come up; empty once tallyport's icon is in the tray (or on the bus).
    const QString& failure() const { return m_failure; }

    XDisplay& x() const { return *m_x; }
    // The X server's display name (such as ":5"), for a program of the test's that connects there.
    const QString& display() const { return m_display; }
    qint64 pid() const { return m_app ? m_app->processId() : -1; }
    // Whether tallyport still runs.
    bool running() const { return m_app && m_app->state() != QProcess::NotRunning; }
    StatusNotifierWatcher& watcher() { return m_watcher; }
    // The session bus's address, for a program of the test's that calls on it.
    QString busAddress() const { return m_bus ? m_bus->address() : QString(); }

    // tallyport's windows as they stand now.
    std::optional<XDisplay::Window> icon() const;
    std::optional<XDisplay::Window> menu() const;
    // How many menus of tallyport show at once.
    int menus() const;
    // The toast's window and the popover, known by their size in Qt's points, which the program's scale multiplies.
    std::optional<XDisplay::Window> toast() const;
    std::optional<XDisplay::Window> popover() const;
    // A sheet or a box over the popover: a dialog window.
    std::optional<XDisplay::Window> sheet() const;
    // A menu of the popover's (a popup the window manager does not manage), or the tower menu.
    std::optional<XDisplay::Window> popup() const;
    // A window of tallyport's that the window manager frames, by its title.
    std::optional<XDisplay::Window> titled(const QString& title) const;
    // The tray host's panel window.
    std::optional<XDisplay::Window> panel() const;

    // Input as a user gives it, through xdotool.
    void click(const QPoint& at, int button);
    void pointAt(const QPoint& at);
    // The two halves of a left click, as a person holding the button gives them.
    void press(const QPoint& at);
    void release();
    void key(const char* name);
    // Turns the mouse wheel at `at`, `notches` notches down (up when negative).
    void scroll(const QPoint& at, int notches);
    void type(const QString& text);
    // Opens another program's window (a stand-in terminal's), which stays until the session ends; false when it did
    // not show.
    bool openOtherWindow();
    // That window, while it is on the screen.
    std::optional<XDisplay::Window> otherWindow() const;
    // Launches tallyport a second time, which asks the running one to open its popover and ends; answers its exit
    // status.
    int launchAgain();

    // The end of tallyport's output, and the windows on the screen, for a failure's message.
    QString log() const;
    QString windows() const;
    // Saves a picture of the whole screen under the build's test output.
    void shoot(const QString& name) const;

private:
    bool start(Tray tray, const Setup& setup);
    bool startTray(Tray tray);
    bool splitIntoMonitors(const QList<QRect>& monitors);
    bool startProgram(QProcess& process, const QString& program, const QStringList& arguments);
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit, const QString& what);
    QProcessEnvironment environment() const;
    bool run(const QString& program, const QStringList& arguments);

    QString m_missing;
    QString m_failure;
    double m_scale = 1;
    QTemporaryDir m_home;
    QString m_display;
    std::unique_ptr<PrivateBus> m_bus;
    StatusNotifierWatcher m_watcher;
    std::unique_ptr<XvfbServer> m_server;
    std::unique_ptr<XDisplay> m_x;
    std::unique_ptr<QProcess> m_manager;
    std::unique_ptr<QProcess> m_compositor;
    std::unique_ptr<QProcess> m_tray;
    std::unique_ptr<QProcess> m_app;
    std::unique_ptr<QProcess> m_other;
};

} // namespace ombrix::test

// A machine without the desktop's programs skips these tests; CI, which installs them, fails without them.
#define START_OR_SKIP(session)                                                                                         \
    if (!(session).missing().isEmpty()) {                                                                              \
        if (::ombrix::test::onCi())                                                                                    \
            FAIL() << (session).missing().toStdString();                                                               \
        GTEST_SKIP() << (session).missing().toStdString();                                                             \
    }                                                                                                                  \
    ASSERT_TRUE((session).failure().isEmpty()) << (session).failure().toStdString() << "\n"                            \
                                               << (session).log().toStdString()
