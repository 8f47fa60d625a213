/*
 * Runs a headless sway compositor, with or without XWayland, as a scratch desktop for the program
 * under test, and drives it. The constructor checks the needed programs and Qt's Wayland plugin.
 * start then brings up sway through startCompositor, a private D-Bus with a watcher and a
 * notification server, and finally the program, waiting for its item on the bus. Queries go
 * through swaymsg's JSON tree; input goes through the virtual pointer and, without X, the virtual
 * keyboard, otherwise through xdotool. Failures land in m_failure with the logs' tails, and tools
 * that are absent land in m_missing.
 */
#include "desktop/WaylandSession.h"

#include "desktop/DesktopHome.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace ombrix::test {

namespace {

using namespace std::chrono_literals;

// Bounds of the waits, as generous as the X sessions' (two loaded cores, sanitizers).
constexpr auto kCompositorUp = 20s;
constexpr auto kAppUp = 60s;
constexpr auto kAsked = 10s;

// The user sway runs as when the tests run as root: one every system has, so that the machine gains no user.
constexpr const char* kCompositorUser = "nobody";

QString locate(const QString& program) { return QStandardPaths::findExecutable(program); }

// The compositor's user when the tests run as root; none otherwise.
std::optional<passwd> compositorUser(QString& failure) {
    // Not root: sway runs as the test's own user and nothing is reported. Root without that user
    // fills failure, which callers check, because the empty result alone does not tell the two
    // cases apart.
    if (geteuid() != 0)
        return std::nullopt;
    if (const passwd* found = getpwnam(kCompositorUser))
        return *found;
    failure = QStringLiteral("no user \"%1\" to run sway as").arg(QLatin1String(kCompositorUser));
    return std::nullopt;
}

// The first file of `folder` whose name matches `pattern` and that is a socket.
QString socketIn(const QString& folder, const QString& pattern) {
    // QDir::System is needed to list sockets; the .lock file beside a Wayland socket matches the
    // same pattern and is skipped.
    for (const QFileInfo& entry : QDir(folder).entryInfoList({pattern}, QDir::System | QDir::Files)) {
        if (!entry.fileName().endsWith(QStringLiteral(".lock")))
            return entry.absoluteFilePath();
    }
    return {};
}

// Walks sway's tree depth-first, turning each con or floating_con with a numeric pid into a
// Window; other nodes, such as workspaces and splits, only recurse. layer is the position among
// the parent's floating nodes, and -1 for tiled ones. Missing fields become empty strings or
// zeros, or -1 for the id.
void collect(const nlohmann::json& node, int layer, QList<WaylandSession::Window>& windows) {
    const std::string type = node.value("type", std::string());
    if ((type == "con" || type == "floating_con") && node.contains("pid") && node["pid"].is_number()) {
        const nlohmann::json& rect = node["rect"];
        const auto text = [&node](const char* key) {
            return node.contains(key) && node[key].is_string() ? QString::fromStdString(node[key].get<std::string>())
                                                               : QString();
        };
        const auto id = [](const nlohmann::json& object, const char* key) {
            // A field that is absent or not a number gives 0.
            return object.contains(key) && object[key].is_number() ? object[key].get<quint32>() : 0;
        };
        const nlohmann::json properties = node.value("window_properties", nlohmann::json::object());
        windows.append({node.value("id", qint64(-1)), node["pid"].get<qint64>(), text("name"), text("app_id"),
                        QRect(rect.value("x", 0), rect.value("y", 0), rect.value("width", 0), rect.value("height", 0)),
                        type == "floating_con", node.value("focused", false), id(node, "window"),
                        id(properties, "transient_for"), layer});
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        if (!node.contains(children))
            continue;
        // sway draws a workspace's floating windows in the order it lists them.
        int next = 0;
        for (const nlohmann::json& child : node[children])
            collect(child, children == std::string_view("floating_nodes") ? next++ : -1, windows);
    }
}

} // namespace

// An absent tool stops the constructor with m_missing set and nothing started; a start failure
// that left no message of its own gets a generic one.
WaylandSession::WaylandSession(XServer x) : m_x(x) {
    QStringList programs{QStringLiteral("sway"), QStringLiteral("swaymsg"), QStringLiteral("dbus-daemon"),
                         QStringLiteral("node"), QStringLiteral("setpriv")};
    if (x == XServer::xwayland)
        programs << QStringLiteral("Xwayland") << QStringLiteral("xdotool") << QStringLiteral("xhost");
    for (const QString& program : programs) {
        if (locate(program).isEmpty()) {
            m_missing = program + QStringLiteral(" is not installed");
            return;
        }
    }
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/platforms/libqwayland-generic.so"))) {
        m_missing = QStringLiteral("Qt's Wayland platform (qt6-wayland) is not installed");
        return;
    }
    if (!start() && m_failure.isEmpty())
        m_failure = QStringLiteral("the session did not start");
}

WaylandSession::~WaylandSession() {
    // The devices and the X connection go first, while the compositor still runs and can read
    // their destroy requests.
    m_pointer.reset();
    m_keyboard.reset();
    m_xDisplay.reset();
    // The program first, so that it does not see its compositor go.
    for (std::unique_ptr<QProcess>* process : {&m_app, &m_sway}) {
        if (*process && (*process)->state() != QProcess::NotRunning) {
            (*process)->kill();
            (*process)->waitForFinished(5000);
        }
    }
}

// On timeout the failure names what was awaited and appends the logs' tails.
bool WaylandSession::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit, const QString& what) {
    if (spinUntil(done, limit))
        return true;
    m_failure = QStringLiteral("timed out waiting for ") + what + QLatin1Char('\n') + log();
    return false;
}

bool WaylandSession::startCompositor() {
    const QString home = m_compositorHome.path();
    // compositorUser reports only through m_failure, so that is what is checked here.
    const std::optional<passwd> user = compositorUser(m_failure);
    if (!m_failure.isEmpty())
        return false;
    // The runtime folder is made private to its owner; as root it is then handed to the
    // compositor's user.
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (user && chown(QFile::encodeName(home).constData(), user->pw_uid, user->pw_gid) != 0) {
        m_failure = QStringLiteral("cannot hand sway its folder");
        return false;
    }
    // The X sessions' screen, on which the popover's pages have their height.
    QByteArray settings = "output * resolution 1280x800\n";
    if (m_x == XServer::xwayland) {
        // Started by the first X client: this one lets the test's programs on (the X server lets on only its own
        // user's), then says where the server is.
        QFile ready(home + QStringLiteral("/ready"));
        const passwd* self = getpwuid(geteuid());
        // $0 is the script's own path, so it writes ready.display through a .tmp file and a
        // rename, and the test never reads a half-written name.
        const QByteArray script = QByteArrayLiteral("#!/bin/sh\nxhost +si:localuser:") +
                                  (self ? QByteArray(self->pw_name) : QByteArrayLiteral("root")) +
                                  "\nprintenv DISPLAY > \"$0.tmp\" && mv \"$0.tmp\" \"$0.display\"\n";
        if (!ready.open(QIODevice::WriteOnly) || ready.write(script) < 0) {
            m_failure = QStringLiteral("cannot write the X server's start");
            return false;
        }
        ready.close();
        // Readable and executable by others, so that sway can run it when it runs as another user.
        ready.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        settings += "xwayland enable\nexec " + QFile::encodeName(ready.fileName()) + "\n";
    } else {
        settings += "xwayland disable\n";
    }
    QFile config(home + QStringLiteral("/config"));
    if (!config.open(QIODevice::WriteOnly) || config.write(settings) < 0) {
        m_failure = QStringLiteral("cannot write sway's configuration");
        return false;
    }
    config.close();

    // A clean environment: no display of the caller's may leak in.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    // The headless backend has no outputs or input devices of its own; WLR_LIBINPUT_NO_DEVICES
    // lets it start with none.
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    // No graphics device on a build machine.
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));

    m_sway = std::make_unique<QProcess>();
    m_sway->setProcessEnvironment(environment);
    m_sway->setProcessChannelMode(QProcess::MergedChannels);
    m_sway->setStandardOutputFile(m_home.filePath(QStringLiteral("sway.log")));
    QStringList arguments{QStringLiteral("sway"), QStringLiteral("-c"), config.fileName()};
    // As root, sway starts through setpriv with that user's ids and no extra groups; otherwise the
    // first argument, sway, becomes the program to run.
    if (user)
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(user->pw_uid),
                                QStringLiteral("--regid=%1").arg(user->pw_gid), QStringLiteral("--clear-groups"),
                                QStringLiteral("--")} +
                    arguments;
    m_sway->start(user ? QStringLiteral("setpriv") : arguments.takeFirst(), arguments);
    if (!m_sway->waitForStarted(int(std::chrono::milliseconds(kCompositorUp).count()))) {
        m_failure = QStringLiteral("sway did not start");
        return false;
    }
    // The wait also ends when sway exits, so that a crash is reported at once rather than after
    // the full limit.
    if (!waitFor(
            [&] {
                m_waylandSocket = socketIn(home, QStringLiteral("wayland-*"));
                m_swaySocket = socketIn(home, QStringLiteral("sway-ipc.*.sock"));
                return (!m_waylandSocket.isEmpty() && !m_swaySocket.isEmpty()) ||
                       m_sway->state() == QProcess::NotRunning;
            },
            kCompositorUp, QStringLiteral("sway's sockets")))
        return false;
    if (m_sway->state() == QProcess::NotRunning) {
        m_failure = QStringLiteral("sway ended\n") + log();
        return false;
    }
    // It answers once its outputs are set up.
    if (!waitFor([&] { return windows().has_value(); }, kCompositorUp, QStringLiteral("sway's answer")))
        return false;
    // The pointer is needed in both modes.
    if (!(m_pointer = VirtualPointer::connect(m_waylandSocket))) {
        m_failure = QStringLiteral("sway made no pointer for the test");
        return false;
    }
    if (m_x == XServer::none) {
        // Before the program comes, as a person's keyboard is there before it: a Wayland program hears which of its
        // windows has the keyboard only from the seat's keyboard.
        if (!(m_keyboard = VirtualKeyboard::connect(m_waylandSocket))) {
            m_failure = QStringLiteral("sway made no keyboard for the test");
            return false;
        }
        return true;
    }
    // Written by the ready script once XWayland has started it.
    QFile display(home + QStringLiteral("/ready.display"));
    if (!waitFor([&] { return display.exists(); }, kCompositorUp, QStringLiteral("XWayland")))
        return false;
    // trimmed drops the newline that printenv leaves.
    if (!display.open(QIODevice::ReadOnly) || (m_display = QString::fromUtf8(display.readAll()).trimmed()).isEmpty()) {
        m_failure = QStringLiteral("sway said no X display");
        return false;
    }
    if (!(m_xDisplay = XDisplay::connect(m_display))) {
        m_failure = QStringLiteral("the X server at %1 does not let the test in").arg(m_display);
        return false;
    }
    return true;
}

bool WaylandSession::start() {
    if (!m_home.isValid() || !m_compositorHome.isValid()) {
        m_failure = QStringLiteral("no scratch folder");
        return false;
    }
    if (!startCompositor())
        return false;

    m_bus = std::make_unique<PrivateBus>();
    if (m_bus->address().isEmpty()) {
        m_failure = QStringLiteral("no private bus");
        return false;
    }
    m_host = m_bus->connect();
    // Three connections to the bus: one kept as m_host and one each for the watcher and the
    // notification server.
    if (!m_watcher.serve(m_bus->connect()) || !m_notifications.serve(m_bus->connect())) {
        m_failure = QStringLiteral("the watcher or the notification server could not take its name on the bus");
        return false;
    }
    const std::optional<QString> scenario = DesktopHome::writeScenario(m_home.path(), m_failure);
    if (!scenario)
        return false;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test runs offscreen and perhaps inside the caller's desktop: the program sees only this session, and
    // picks its platform itself.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SWAYSOCK"})
        environment.remove(QString::fromLatin1(name));
    DesktopHome::enter(environment, m_home.path());
    // The compositor's socket lies in its own runtime folder.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandSocket);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    // sway tells every program it starts where its socket is.
    environment.insert(QStringLiteral("SWAYSOCK"), m_swaySocket);
    if (m_x == XServer::xwayland)
        environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
    environment.insert(QStringLiteral("TALLYPORT_DEMO_SCENARIO"), *scenario);
    // The program is stopped, not quit: its leak report would only slow the session down.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // Kept so that launchAgain starts a second instance in the same session.
    m_environment = environment;
    m_app = std::make_unique<QProcess>();
    m_app->setProcessEnvironment(environment);
    m_app->setProcessChannelMode(QProcess::MergedChannels);
    m_app->setStandardOutputFile(m_home.filePath(QStringLiteral("tallyport.log")));
    m_app->start(tallyportPath(), {});
    if (!m_app->waitForStarted(int(std::chrono::milliseconds(kCompositorUp).count()))) {
        m_failure = QStringLiteral("tallyport did not start");
        return false;
    }
    // The program counts as up once the watcher has its item.
    return waitFor([&] { return !m_watcher.items().isEmpty(); }, kAppUp, QStringLiteral("tallyport's item on the bus"));
}

QString WaylandSession::swaymsg(const QStringList& arguments) const {
    QProcess process;
    process.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("-s"), m_swaySocket} + arguments);
    // A timeout and a nonzero exit both give an empty string, which tree treats as no answer.
    if (!process.waitForFinished(int(std::chrono::milliseconds(kAsked).count())) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<nlohmann::json> WaylandSession::tree() const {
    const QString text = swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    // Parses without exceptions; an empty answer or invalid JSON gives nullopt.
    nlohmann::json root = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (text.isEmpty() || root.is_discarded())
        return std::nullopt;
    return root;
}

std::optional<QList<WaylandSession::Window>> WaylandSession::windows() const {
    const std::optional<nlohmann::json> root = tree();
    if (!root)
        return std::nullopt;
    QList<Window> windows;
    collect(*root, -1, windows);
    return windows;
}

// The first output whose name does not begin with two underscores; empty when sway gives no tree
// or lists no such output.
QRect WaylandSession::output() const {
    const std::optional<nlohmann::json> root = tree();
    if (!root || !root->contains("nodes"))
        return {};
    for (const nlohmann::json& output : (*root)["nodes"]) {
        // The scratchpad's hidden output comes first.
        if (output.value("name", std::string()).rfind("__", 0) == 0 || !output.contains("rect"))
            continue;
        const nlohmann::json& rect = output["rect"];
        return QRect(rect.value("x", 0), rect.value("y", 0), rect.value("width", 0), rect.value("height", 0));
    }
    return {};
}

QList<WaylandSession::Window> WaylandSession::ownWindows() const {
    QList<Window> own;
    // A failed query counts as no windows rather than an error.
    for (const Window& window : windows().value_or(QList<Window>{})) {
        if (window.pid == pid())
            own.append(window);
    }
    return own;
}

void WaylandSession::shoot(const QString& name) const {
    // Screenshots are optional: without grim nothing is written.
    if (locate(QStringLiteral("grim")).isEmpty())
        return;
    const QString path = outputPath(QStringLiteral("desktop/") + name + QStringLiteral(".png"));
    QDir().mkpath(QFileInfo(path).path());
    QProcess grim;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandSocket);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_compositorHome.path());
    grim.setProcessEnvironment(environment);
    grim.start(QStringLiteral("grim"), {path});
    grim.waitForFinished(int(std::chrono::milliseconds(kAsked).count()));
}

void WaylandSession::click(const QPoint& at) {
    if (!m_pointer)
        return;
    // From beside the point, as a hand comes: sway tells a window the pointer is over it only when the pointer
    // moves, and a window mapped under a pointer at rest would miss the press.
    const QSize layout = output().size();
    // Example: for at 100,200 the pointer goes to 101,201 and then to 100,200, scaled to the
    // output's size.
    m_pointer->moveTo(at + QPoint(1, 1), layout);
    m_pointer->moveTo(at, layout);
    m_pointer->click();
}

// Returns -1 on a timeout, otherwise the second instance's exit code.
int WaylandSession::launchAgain() {
    QProcess second;
    second.setProcessEnvironment(m_environment);
    second.start(tallyportPath(), {});
    if (!second.waitForFinished(int(std::chrono::milliseconds(kAppUp).count())))
        return -1;
    return second.exitCode();
}

void WaylandSession::key(const char* name) {
    // Without X the virtual keyboard types the key and its result is dropped. With XWayland the
    // name goes to xdotool as it is, and its outcome is not checked.
    if (m_keyboard) {
        m_keyboard->type(name);
        return;
    }
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(name)});
    xdotool.waitForFinished(int(std::chrono::milliseconds(kAsked).count()));
}

QString WaylandSession::programOutput() const {
    QFile file(m_home.filePath(QStringLiteral("tallyport.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString WaylandSession::log() const {
    // Appends the tails of both logs, naming each process that wrote one.
    return DesktopHome::tails(m_home.path(), {"tallyport", "sway"}, {&m_app, &m_sway});
}

} // namespace ombrix::test
