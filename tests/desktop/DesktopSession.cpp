#include "desktop/DesktopSession.h"

#include "desktop/DesktopHome.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ombrix::test {

namespace {

using namespace std::chrono_literals;

// Bounds of the waits: generous, for two loaded cores and a build with sanitizers. A wait ends as soon as what it
// waits for is on the screen.
constexpr auto kServerUp = 20s;
constexpr auto kAppUp = 60s;
constexpr auto kInputDone = 10s;
// The toast's window is the pill with a 26-point margin on every side: this high, in points.
constexpr int kToastHeight = 104;

QString locate(const QString& program) { return QStandardPaths::findExecutable(program); }

// How each window manager is started, as its desktop runs it, compositing or not: xfwm4's other settings, on a bus
// that starts no settings service, are its defaults; kwin reads whether it composites from its settings file
// (`writeKwinSettings`).
struct ManagerCommand {
    QString program;
    QStringList arguments;
};

ManagerCommand managerCommand(DesktopSession::Manager manager, bool compositing) {
    switch (manager) {
    case DesktopSession::Manager::xfwm4:
        return {QStringLiteral("xfwm4"),
                {compositing ? QStringLiteral("--compositor=on") : QStringLiteral("--compositor=off")}};
    case DesktopSession::Manager::kwin:
        return {QStringLiteral("kwin_x11"), {}};
    case DesktopSession::Manager::openbox:
        break;
    }
    return {QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}};
}

// kwin's settings as Plasma's defaults have them, but for compositing, which only slows a session without a GPU down,
// unless the test asks for it.
bool writeKwinSettings(const QString& home, bool compositing) {
    QDir(home).mkpath(QStringLiteral("XDG_CONFIG_HOME"));
    QFile settings(home + QStringLiteral("/XDG_CONFIG_HOME/kwinrc"));
    return settings.open(QIODevice::WriteOnly) &&
           settings.write(compositing ? "[Compositing]\nEnabled=true\n" : "[Compositing]\nEnabled=false\n") > 0;
}

} // namespace

DesktopSession::DesktopSession(Tray tray) : DesktopSession(tray, Setup()) {}

DesktopSession::DesktopSession(Tray tray, const Setup& setup) {
    QStringList needed{QStringLiteral("Xvfb"), managerCommand(setup.manager, setup.compositing).program,
                       QStringLiteral("xdotool"), QStringLiteral("dbus-daemon"), QStringLiteral("node")};
    if (tray == Tray::trayer)
        needed << QStringLiteral("trayer");
    if (tray == Tray::tint2)
        needed << QStringLiteral("tint2");
    if (setup.compositing && setup.manager == Manager::openbox)
        needed << QStringLiteral("xcompmgr");
    if (!setup.monitors.isEmpty())
        needed << QStringLiteral("xrandr");
    for (const QString& program : needed) {
        if (locate(program).isEmpty()) {
            m_missing = program + QStringLiteral(" is not installed");
            return;
        }
    }
    if (!start(tray, setup) && m_failure.isEmpty())
        m_failure = QStringLiteral("the session did not start");
}

DesktopSession::~DesktopSession() {
    // Last started, first stopped. The engine ends with tallyport: its input closes.
    if (m_other && m_other->state() != QProcess::NotRunning) {
        // It ends with its input.
        m_other->closeWriteChannel();
        if (!m_other->waitForFinished(5000))
            m_other->kill();
    }
    for (std::unique_ptr<QProcess>* process : {&m_app, &m_tray, &m_compositor, &m_manager}) {
        if (*process && (*process)->state() != QProcess::NotRunning) {
            (*process)->kill();
            (*process)->waitForFinished(5000);
        }
    }
    m_x.reset();
    m_server.reset();
}

QProcessEnvironment DesktopSession::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test itself runs offscreen; the desktop's programs run on its X server, whatever the caller's desktop is.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    if (m_bus)
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
    DesktopHome::enter(environment, m_home.path());
    return environment;
}

bool DesktopSession::startProgram(QProcess& process, const QString& program, const QStringList& arguments) {
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(m_home.filePath(QFileInfo(program).fileName() + QStringLiteral(".log")));
    process.start(program, arguments);
    if (!process.waitForStarted(int(std::chrono::milliseconds(kServerUp).count()))) {
        m_failure = program + QStringLiteral(" did not start");
        return false;
    }
    return true;
}

bool DesktopSession::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit, const QString& what) {
    if (spinUntil(done, limit))
        return true;
    m_failure =
        QStringLiteral("timed out waiting for ") + what + QStringLiteral("; on the screen:\n") + windows() + log();

    return false;
}

QString DesktopSession::windows() const {
    QString list;
    if (!m_x)
        return list;
    for (const XDisplay::Window& w : m_x->viewable()) {
        list += QStringLiteral("  %1 %2x%3+%4+%5 pid %6 %7%8\n")
                    .arg(w.id, 0, 16)
                    .arg(w.frame.width())
                    .arg(w.frame.height())
                    .arg(w.frame.x())
                    .arg(w.frame.y())
                    .arg(w.pid)
                    .arg(QString::fromLatin1(w.instance))
                    .arg(w.overrideRedirect ? QStringLiteral(" override") : QString());
    }
    return list;
}

bool DesktopSession::start(Tray tray, const Setup& setup) {
    if (!m_home.isValid()) {
        m_failure = QStringLiteral("no scratch folder");
        return false;
    }
    m_server = std::make_unique<XvfbServer>(setup.screen, kServerUp);
    if (!m_server->missing().isEmpty()) {
        m_failure = m_server->missing();
        return false;
    }
    m_display = m_server->display();
    m_x = XDisplay::connect(m_display);
    if (!m_x) {
        m_failure = QStringLiteral("no connection to ") + m_display;
        return false;
    }

    // The test's own connection keeps the server from starting afresh, which would forget the monitors.
    if (!splitIntoMonitors(setup.monitors))
        return false;

    m_bus = std::make_unique<PrivateBus>();
    if (m_bus->address().isEmpty()) {
        m_failure = QStringLiteral("no private bus");
        return false;
    }

    // The order of the window manager and the tray host matters. trayer shows its panel at once: started after the
    // window manager, it may ask to be shown while openbox is still starting up, which then never shows it; started
    // first, it is taken over as openbox starts. tint2 waits for a window manager before it shows anything.
    if (tray == Tray::trayer && !startTray(tray))
        return false;
    m_manager = std::make_unique<QProcess>();
    const ManagerCommand manager = managerCommand(setup.manager, setup.compositing);
    if (setup.manager == Manager::kwin && !writeKwinSettings(m_home.path(), setup.compositing)) {
        m_failure = QStringLiteral("cannot write kwin's settings");
        return false;
    }
    // kwin announces its work area only once a window reserves room.
    const bool workArea = setup.manager != Manager::kwin;
    if (!startProgram(*m_manager, manager.program, manager.arguments) ||
        !waitFor(
            [&] { return m_x->rootHas("_NET_SUPPORTING_WM_CHECK") && (!workArea || m_x->rootHas("_NET_WORKAREA")); },
            kServerUp, manager.program))
        return false;
    if (setup.compositing && setup.manager == Manager::openbox) {
        m_compositor = std::make_unique<QProcess>();
        if (!startProgram(*m_compositor, QStringLiteral("xcompmgr"), {}) ||
            !waitFor([&] { return m_x->selectionOwned("_NET_WM_CM_S0"); }, kServerUp, QStringLiteral("xcompmgr")))
            return false;
    }
    if (tray != Tray::trayer && !startTray(tray))
        return false;

    if (setup.beforeProgram) {
        m_failure = setup.beforeProgram(m_display);
        if (!m_failure.isEmpty())
            return false;
    }

    const std::optional<QString> scenarioPath = DesktopHome::writeScenarioWith(
        m_home.path(), setup.framesText.isEmpty() ? readFixture(setup.frames) : setup.framesText, m_failure,
        setup.accountsPage);
    if (!scenarioPath)
        return false;

    m_app = std::make_unique<QProcess>();
    QProcessEnvironment app = environment();
    app.insert(QStringLiteral("TALLYPORT_DEMO_SCENARIO"), *scenarioPath);
    m_scale = setup.scale;
    if (setup.scale != 1)
        app.insert(setup.scaleVariable, QString::number(setup.scale));
    // The program is stopped, not quit: its leak report would only slow the session down.
    app.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    m_app->setProcessEnvironment(app);
    m_app->setProcessChannelMode(QProcess::MergedChannels);
    m_app->setStandardOutputFile(m_home.filePath(QStringLiteral("tallyport.log")));
    m_app->start(tallyportPath(), {});
    if (!m_app->waitForStarted(int(std::chrono::milliseconds(kServerUp).count()))) {
        m_failure = QStringLiteral("tallyport did not start");
        return false;
    }
    if (tray == Tray::statusNotifier)
        return waitFor([&] { return !m_watcher.items().isEmpty(); }, kAppUp,
                       QStringLiteral("tallyport's item on the bus"));
    return waitFor([&] { return icon().has_value(); }, kAppUp, QStringLiteral("tallyport's icon in the tray"));
}

bool DesktopSession::splitIntoMonitors(const QList<QRect>& monitors) {
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const QRect& monitor = monitors[i];
        // Xvfb's one output is called "screen". Given to a monitor at the screen's origin, the server keeps its own
        // monitor of the whole screen instead; given to the last, beside the others, it takes.
        const QString output = i + 1 == monitors.size() ? QStringLiteral("screen") : QStringLiteral("none");
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(monitor.width())
                                     .arg(monitor.width() / 4)
                                     .arg(monitor.height())
                                     .arg(monitor.height() / 4)
                                     .arg(monitor.x())
                                     .arg(monitor.y());
        if (!run(QStringLiteral("xrandr"),
                 {QStringLiteral("--setmonitor"), QStringLiteral("monitor-%1").arg(i + 1), geometry, output})) {
            m_failure = QStringLiteral("xrandr could not set monitor ") + QString::number(i + 1);
            return false;
        }
    }
    return true;
}

bool DesktopSession::startTray(Tray tray) {
    switch (tray) {
    case Tray::trayer:
        m_tray = std::make_unique<QProcess>();
        if (!startProgram(*m_tray, QStringLiteral("trayer"),
                          {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                           QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                           QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                           QStringLiteral("24")}))
            return false;
        break;
    case Tray::tint2:
        m_tray = std::make_unique<QProcess>();
        if (!startProgram(*m_tray, QStringLiteral("tint2"),
                          {QStringLiteral("-c"), fixturePath(QStringLiteral("desktop/tint2rc"))}))
            return false;
        break;
    case Tray::statusNotifier:
        if (!m_watcher.serve(m_bus->connect())) {
            m_failure = QStringLiteral("the watcher could not take its name on the bus");
            return false;
        }
        return true;
    }
    return waitFor([&] { return m_x->selectionOwned("_NET_SYSTEM_TRAY_S0") && panel(); }, kServerUp,
                   QStringLiteral("the tray"));
}

namespace {

std::optional<XDisplay::Window> first(const QList<XDisplay::Window>& windows,
                                      const std::function<bool(const XDisplay::Window&)>& wanted) {
    for (const XDisplay::Window& window : windows)
        if (wanted(window))
            return window;
    return std::nullopt;
}

} // namespace

std::optional<XDisplay::Window> DesktopSession::icon() const {
    const qint64 owner = pid();
    return first(m_x->viewable(), [owner](const XDisplay::Window& w) {
        // The tray holds it as a small window that the window manager does not manage.
        return w.pid == owner && w.frame.width() >= 8 && w.frame.width() <= 64 && w.frame.height() >= 8 &&
               w.frame.height() <= 64;
    });
}

namespace {

// A popup the window manager does not manage, taller than a tooltip (the tray icon's own is one).
bool isMenuOf(qint64 owner, const XDisplay::Window& w) {
    return w.pid == owner && w.overrideRedirect && w.frame.height() >= 150;
}

} // namespace

std::optional<XDisplay::Window> DesktopSession::menu() const {
    const qint64 owner = pid();
    return first(m_x->viewable(), [owner](const XDisplay::Window& w) { return isMenuOf(owner, w); });
}

int DesktopSession::menus() const {
    const qint64 owner = pid();
    const QList<XDisplay::Window> windows = m_x->viewable();
    return int(std::count_if(windows.begin(), windows.end(),
                             [owner](const XDisplay::Window& w) { return isMenuOf(owner, w); }));
}

std::optional<XDisplay::Window> DesktopSession::toast() const {
    const qint64 owner = pid();
    const int height = int(std::lround(kToastHeight * m_scale));
    return first(m_x->viewable(), [owner, height](const XDisplay::Window& w) {
        return w.pid == owner && !w.overrideRedirect && w.frame.height() == height;
    });
}

std::optional<XDisplay::Window> DesktopSession::popover() const {
    const qint64 owner = pid();
    const int width = int(std::lround(420 * m_scale));
    // A toast may be as wide, never as high.
    const int toast = int(std::lround(kToastHeight * m_scale));
    return first(m_x->viewable(), [owner, width, toast](const XDisplay::Window& w) {
        return w.pid == owner && !w.overrideRedirect && w.frame.width() == width && w.frame.height() != toast;
    });
}

std::optional<XDisplay::Window> DesktopSession::sheet() const {
    const qint64 owner = pid();
    return first(m_x->viewable(), [owner](const XDisplay::Window& w) {
        return w.pid == owner && !w.overrideRedirect && w.types.contains("_NET_WM_WINDOW_TYPE_DIALOG");
    });
}

std::optional<XDisplay::Window> DesktopSession::popup() const {
    const qint64 owner = pid();
    // Taller than a tooltip.
    return first(m_x->viewable(), [owner](const XDisplay::Window& w) {
        return w.pid == owner && w.overrideRedirect && w.frame.height() >= 60;
    });
}

std::optional<XDisplay::Window> DesktopSession::titled(const QString& title) const {
    const qint64 owner = pid();
    return first(m_x->viewable(), [&](const XDisplay::Window& w) {
        return w.pid == owner && !w.overrideRedirect && m_x->title(w.id) == title;
    });
}

std::optional<XDisplay::Window> DesktopSession::panel() const {
    return first(m_x->viewable(), [](const XDisplay::Window& w) {
        return (w.instance == "panel" || w.instance == "tint2") && w.frame.width() > 64;
    });
}

bool DesktopSession::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    return process.waitForFinished(int(std::chrono::milliseconds(kInputDone).count())) && process.exitCode() == 0;
}

void DesktopSession::click(const QPoint& at, int button) {
    // Without --sync, which waits forever when the pointer is there already; the server takes the move and the
    // click in order anyway.
    EXPECT_TRUE(
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                        QStringLiteral("click"), QString::number(button)}));
}

void DesktopSession::pointAt(const QPoint& at) {
    EXPECT_TRUE(run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
}

void DesktopSession::press(const QPoint& at) {
    EXPECT_TRUE(
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                        QStringLiteral("mousedown"), QStringLiteral("1")}));
}

void DesktopSession::release() {
    EXPECT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")}));
}

void DesktopSession::key(const char* name) {
    EXPECT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(name)}));
}

void DesktopSession::scroll(const QPoint& at, int notches) {
    if (notches == 0)
        return;
    EXPECT_TRUE(
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("--repeat"), QString::number(std::abs(notches)), QString::number(notches > 0 ? 5 : 4)}));
}

void DesktopSession::type(const QString& text) {
    EXPECT_TRUE(
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), text}));
}

bool DesktopSession::openOtherWindow() {
    m_other = std::make_unique<QProcess>();
    m_other->setProcessEnvironment(environment());
    m_other->start(QCoreApplication::applicationDirPath() + QStringLiteral("/ombrix_host_window"));
    // It prints its session's process and its window once the window is asked for.
    if (!m_other->waitForStarted(int(std::chrono::milliseconds(kServerUp).count())) ||
        !waitFor([&] { return m_other->canReadLine() || m_other->state() == QProcess::NotRunning; }, kServerUp,
                 QStringLiteral("the other program's window")) ||
        !m_other->canReadLine())
        return false;
    return waitFor([&] { return otherWindow().has_value(); }, kServerUp,
                   QStringLiteral("the other program's window on the screen"));
}

std::optional<XDisplay::Window> DesktopSession::otherWindow() const {
    const qint64 owner = m_other ? m_other->processId() : -1;
    return first(m_x->viewable(), [owner](const XDisplay::Window& w) { return owner > 0 && w.pid == owner; });
}

int DesktopSession::launchAgain() {
    QProcess second;
    QProcessEnvironment app = environment();
    app.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    second.setProcessEnvironment(app);
    second.start(tallyportPath(), {});
    if (!second.waitForStarted(int(std::chrono::milliseconds(kServerUp).count())))
        return -1;
    // Waited for on the event loop: what the running one shows meanwhile is watched as it happens.
    if (!spinUntil([&] { return second.state() == QProcess::NotRunning; }, kAppUp) ||
        second.exitStatus() != QProcess::NormalExit)
        return -1;
    return second.exitCode();
}

QString DesktopSession::log() const {
    return DesktopHome::tails(m_home.path(),
                              {"tallyport", "trayer", "tint2", "openbox", "xfwm4", "kwin_x11", "xcompmgr"},
                              {&m_app, &m_tray, &m_compositor, &m_manager});
}

void DesktopSession::shoot(const QString& name) const {
    const QRect screen = m_x->screen();
    const QList<quint32> colours = m_x->pixels(screen);
    if (colours.size() != screen.width() * screen.height())
        return;
    QImage image(screen.size(), QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            line[x] = 0xFF000000 | colours[y * screen.width() + x];
    }
    image.save(outputPath(QStringLiteral("desktop/") + name + QStringLiteral(".png")));
}

} // namespace ombrix::test
