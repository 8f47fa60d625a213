#include "desktop/StatusNotifierWatcher.h"
#include "platform/DesktopNotifications.h"
#include "platform/InstanceBus.h"
#include "support/FakeNotificationServer.h"
#include "support/HugeBusCall.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"
#include "support/ThreadSyscalls.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// Whole runs of the program on a bus of their own, with a stand-in runtime that counts the engine's starts.
struct Runs {
    test::PrivateBus bus;
    QTemporaryDir scratch;
    QString starts = scratch.path() + QStringLiteral("/starts");
    std::vector<std::unique_ptr<QProcess>> programs;
    // When set, the engine's first words are a burst of this many bytes on its standard error.
    QByteArray burst;
    // When set, the program's standard error goes to this descriptor instead of the test's.
    int errorTo = -1;
    // Where `logToFile` has the program's standard error kept, for the test to read.
    QString log = scratch.path() + QStringLiteral("/log");
    int logFile = -1;
    // When set, the program leads a process group of its own, as a shell's job in a terminal does.
    bool ownGroup = false;
    // When set, the program starts with this descriptor closed.
    int closed = -1;
    // When set, the program runs in a terminal of its own, this pseudo-terminal's far end, as a command typed at a
    // prompt does: the terminal is its session's, its standard streams, and the program's group is the one the
    // terminal's keys signal.
    QByteArray terminal;
    // When set, the user's login shell instead of a stand-in that sets up nothing.
    QString shell;
    // When set, the bundled engine runs under the real Node runtime with a note in `served` of each page it answers.
    bool watched = false;
    QString served = scratch.path() + QStringLiteral("/served");
    // When set, the session bus the program is told of instead of the test's own.
    QString busAddress;
    // When set, the stand-in engine writes notify frames: "flood" as fast as its pipe takes them, or a number of
    // them at 1,000 a second; with `notifyOnSignal`, the numbered ones once the engine is sent SIGUSR2; with
    // `notifyEnd`, then one titled "End" every 50 ms, each after everything the program took before it.
    QString notify;
    bool notifyOnSignal = false;
    bool notifyEnd = false;
    // When set, the kernel refuses the program these calls, as a machine that cannot serve them does.
    std::optional<test::Refusal> refused;
    // When set, the dynamic linker writes the files it loads to `loaded` and the process id.
    bool traceLoading = false;
    QString loaded = scratch.path() + QStringLiteral("/loaded");

    QProcess& launch(bool stubborn = false, const QStringList& arguments = {}, const QString& display = {}) {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress.isEmpty() ? bus.address() : busAddress);
        if (traceLoading) {
            environment.insert("LD_DEBUG", "files");
            environment.insert("LD_DEBUG_OUTPUT", loaded);
        }
        if (display.isEmpty()) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            environment.remove("QT_QPA_PLATFORM");
            environment.remove("WAYLAND_DISPLAY");
            environment.insert("DISPLAY", display);
        }
        // Without a stand-in the bundled demonstration engine runs, with its scenario.
        if (stubborn || arguments.isEmpty()) {
            environment.insert("TALLYPORT_NODE", test::fixturePath("brain/counting-node"));
        } else if (watched) {
            environment.insert("TALLYPORT_NODE", test::fixturePath("brain/watching-node"));
            environment.insert("FAKE_NODE", QStandardPaths::findExecutable(QStringLiteral("node")));
            environment.insert("FAKE_SERVED", served);
        }
        environment.insert("TALLYPORT_DEMO_SCENARIO", test::fixturePath("brain/scenario.json"));
        environment.insert("SHELL", shell.isEmpty() ? test::fixturePath("brain/quiet-shell") : shell);
        environment.insert("FAKE_STARTS", starts);
        if (!burst.isEmpty())
            environment.insert("FAKE_BURST", QString::fromLatin1(burst));
        if (!notify.isEmpty()) {
            environment.insert("FAKE_NOTIFY", notify);
            if (notifyOnSignal)
                environment.insert("FAKE_NOTIFY_ON_SIGNAL", "1");
            if (notifyEnd)
                environment.insert("FAKE_NOTIFY_END", "1");
            environment.insert("FAKE_NODE", QStandardPaths::findExecutable(QStringLiteral("node")));
        }
        if (stubborn) {
            environment.insert("FAKE_STUBBORN", "1");
            // A second signal ends the program at once, while the engine's stop is still awaited: what that wait
            // holds is left to the system by design, and a leak report would turn the exit status into a failure.
            QString sanitizer = environment.value("ASAN_OPTIONS");
            environment.insert("ASAN_OPTIONS", sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
        }
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->setChildProcessModifier(
            [fd = errorTo, group = ownGroup, closed = closed, terminal = terminal, refused = refused] {
                if (!terminal.isEmpty()) {
                    ::setsid();
                    const int end = ::open(terminal.constData(), O_RDWR);
                    if (end >= 0) {
                        ::ioctl(end, TIOCSCTTY, 0);
                        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                            ::dup2(end, stream);
                        ::close(end);
                    }
                }
                if (fd >= 0)
                    ::dup2(fd, STDERR_FILENO);
                if (group)
                    ::setpgid(0, 0);
                if (closed >= 0)
                    ::close(closed);
                if (refused && !refused->take())
                    ::_exit(126);
            });
        program->start(test::tallyportPath(), arguments);
        EXPECT_TRUE(program->waitForStarted(5000));
        programs.push_back(std::move(program));
        return *programs.back();
    }
    // The program's standard error goes to `log`; answers whether the file could be made.
    bool logToFile() {
        logFile = ::open(log.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        errorTo = logFile;
        return logFile >= 0;
    }
    QByteArray logged() const {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int startCount() const { return lines(starts); }
    // What the dynamic linker loaded into the process `pid`, as it tells it.
    QByteArray loadedBy(qint64 pid) const {
        QFile file(loaded + QStringLiteral(".%1").arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The engines' process ids, in the order they started.
    QList<pid_t> enginePids() const {
        QFile file(starts);
        QList<pid_t> pids;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith("start "))
                    pids << pid_t(line.mid(6).toInt());
        return pids;
    }
    // The SIGTERMs a stubborn engine received.
    int termCount() const { return lines(starts + QStringLiteral(".terms")); }
    static int lines(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    bool owned() {
        const auto reply = bus.connect().interface()->isServiceRegistered(InstanceBus::serviceName());
        return reply.isValid() && reply.value();
    }
    ~Runs() {
        for (auto& program : programs) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(5000);
            }
        }
        // An engine that a failing run left behind goes with the test.
        for (const pid_t pid : enginePids())
            ::kill(pid, SIGKILL);
        if (logFile >= 0)
            ::close(logFile);
    }
};

bool finished(QProcess& program, std::chrono::milliseconds limit) {
    return test::spinUntil([&] { return program.state() == QProcess::NotRunning; }, limit);
}

// A display number that no X server answers on.
QString unreachableDisplay() {
    int number = 700 + int(QCoreApplication::applicationPid() % 200);
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    return QStringLiteral(":%1").arg(number);
}

TEST(TallyportShell, ASecondLaunchHandsOverAndEndsBeforeStartingAnEngine) {
    Runs runs;
    QProcess& first = runs.launch();
    ASSERT_TRUE(test::spinUntil([&] { return runs.owned() && runs.startCount() == 1; }, 60s));
    // The second asks before it makes anything an instance needs: a display it cannot reach does not stop it.
    // It loads none of the program either: the launcher alone asks.
    runs.traceLoading = true;
    for (const QString& display : {QString(), unreachableDisplay()}) {
        SCOPED_TRACE(display.isEmpty() ? "offscreen" : "an unreachable display");
        QProcess& second = runs.launch(false, {}, display);
        const qint64 pid = second.processId();
        ASSERT_TRUE(finished(second, 60s));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(runs.startCount(), 1);
        EXPECT_EQ(first.state(), QProcess::Running);
        const QByteArray loaded = runs.loadedBy(pid);
        EXPECT_TRUE(loaded.contains("libdbus-1")) << "the linker's trace is read";
        EXPECT_FALSE(loaded.contains("libtallyport")) << loaded.toStdString();
        EXPECT_FALSE(loaded.contains("libQt6")) << loaded.toStdString();
    }
}

TEST(TallyportShell, WithoutABusEachLaunchRunsAloneAndWithoutOwnerTheProgramLoads) {
    // Nobody can be asked: each launch goes on to start, as the program did before it had a launcher.
    Runs runs;
    runs.busAddress = QStringLiteral("unix:path=") + runs.scratch.path() + QStringLiteral("/no-bus");
    runs.traceLoading = true;
    QProcess& first = runs.launch();
    ASSERT_TRUE(test::spinUntil([&] { return runs.startCount() == 1; }, 60s));
    QProcess& second = runs.launch();
    ASSERT_TRUE(test::spinUntil([&] { return runs.startCount() == 2; }, 60s));
    for (QProcess* program : {&first, &second}) {
        EXPECT_EQ(program->state(), QProcess::Running);
        EXPECT_TRUE(runs.loadedBy(program->processId()).contains("libtallyport"));
    }
}

TEST(TallyportShell, AStandardDescriptorClosedAtStartIsTheNullDevice) {
    // Otherwise the next descriptor the program opens takes its number, and what is written to standard output or
    // error (the log) goes there.
    for (const int closed : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(closed);
        Runs runs;
        runs.closed = closed;
        QProcess& program = runs.launch();
        ASSERT_TRUE(test::spinUntil([&] { return runs.owned() && runs.startCount() == 1; }, 60s));
        const QString at = QStringLiteral("/proc/%1/fd/%2").arg(program.processId()).arg(closed);
        EXPECT_EQ(QFile::symLinkTarget(at), "/dev/null");
        ::kill(pid_t(program.processId()), SIGTERM);
        ASSERT_TRUE(finished(program, 60s));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}

// With the user's inotify instances all taken, the program looks at its files every minute instead, and its quit, which
// ends that minute's wait after the event loop, is as clean as ever: a wait left hanging would be a leak report and an
// exit status of 1 under the sanitizers.
TEST(TallyportShell, WithoutInotifyTheProgramRunsAndQuitsCleanly) {
    Runs runs;
    ASSERT_TRUE(runs.logToFile());
    std::vector<long> inotify{SYS_inotify_init1};
#if defined(SYS_inotify_init)
    inotify.push_back(SYS_inotify_init);
#endif
    runs.refused.emplace(inotify, EMFILE);
    QProcess& program = runs.launch();
    ASSERT_TRUE(test::spinUntil([&] { return runs.owned() && runs.startCount() == 1; }, 60s));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(finished(program, 60s));
    const QByteArray said = runs.logged();
    EXPECT_EQ(said.count("as inotify cannot be had: " + QByteArray(std::strerror(EMFILE))), 1) << said.toStdString();
    EXPECT_FALSE(said.contains("Sanitizer")) << said.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// An engine that dies is started again after the program's pause, which the program's own clock measures.
TEST(TallyportShell, AKilledEngineIsStartedAgain) {
    Runs runs;
    QProcess& program = runs.launch();
    ASSERT_TRUE(test::spinUntil([&] { return runs.owned() && runs.startCount() == 1; }, 60s));
    ::kill(runs.enginePids().first(), SIGKILL);
    EXPECT_TRUE(test::spinUntil([&] { return runs.startCount() == 2; }, 60s)) << "the engine was started again";
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST(TallyportShell, TwoLaunchesAtOnceLeaveExactlyOneInstance) {
    Runs runs;
    QProcess& a = runs.launch();
    QProcess& b = runs.launch();
    ASSERT_TRUE(test::spinUntil(
        [&] { return (a.state() == QProcess::NotRunning) != (b.state() == QProcess::NotRunning); }, 60s));
    ASSERT_TRUE(test::spinUntil([&] { return runs.startCount() == 1; }, 60s));
    // The one that ended can start nothing any more, and the one left starts again only after a death.
    QProcess& ended = a.state() == QProcess::NotRunning ? a : b;
    QProcess& left = a.state() == QProcess::NotRunning ? b : a;
    EXPECT_EQ(left.state(), QProcess::Running);
    EXPECT_EQ(runs.startCount(), 1);
    EXPECT_EQ(ended.exitCode(), 0);
}

// Whether the process has ended (a zombie waiting for its parent counts).
bool ended(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

TEST(TallyportShell, TermWaitsForTheEngineToStopAndASecondSignalEndsAtOnce) {
    // The engine ignores SIGTERM (and SIGQUIT): only its kill ends it.
    QList<int> storm;
    for (int i = 0; i < 50; ++i)
        storm << QList<int>{SIGTERM, SIGINT, SIGHUP, SIGQUIT}[i % 4];
    const struct {
        const char* name;
        QList<int> first; // sent at once
        QList<int> then;  // sent once the engine has been told to stop
        bool group;       // sent to the program's process group, the engine's included, as a terminal sends it
    } cases[] = {
        {"SIGTERM", {SIGTERM}, {}, false},
        {"SIGTERM then SIGINT", {SIGTERM}, {SIGINT}, false},
        {"SIGTERM then SIGQUIT", {SIGTERM}, {SIGQUIT}, false},
        {"Ctrl-C twice", {SIGINT}, {SIGINT}, false},
        {"SIGHUP, the terminal closing", {SIGHUP}, {}, false},
        {"Ctrl-\\ in the terminal", {SIGQUIT}, {}, true},
        {"a storm of 50 signals", storm, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runs runs;
        runs.ownGroup = c.group;
        QProcess& program = runs.launch(/*stubborn=*/true);
        ASSERT_TRUE(test::spinUntil([&] { return runs.startCount() == 1; }, 60s));
        const pid_t engine = runs.enginePids().value(0);
        const pid_t to = c.group ? -pid_t(program.processId()) : pid_t(program.processId());
        QElapsedTimer clock;
        clock.start();
        for (const int signal : c.first)
            ::kill(to, signal);
        if (!c.then.isEmpty()) {
            // The first request is under way once the engine has been told to stop.
            ASSERT_TRUE(test::spinUntil([&] { return runs.termCount() >= 1; }, 60s));
            clock.restart();
            for (const int signal : c.then)
                ::kill(to, signal);
        }
        ASSERT_TRUE(finished(program, 60s));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const bool atOnce = c.first.size() > 1 || !c.then.isEmpty();
        if (atOnce) {
            EXPECT_LT(clock.elapsed(), 2400) << "a second request does not wait out the engine's 2.5 s";
        } else {
            EXPECT_GE(clock.elapsed(), 2400) << "the engine ignoring SIGTERM is given its 2.5 s";
            EXPECT_GE(runs.termCount(), 1) << "the engine was asked to stop before it was killed";
        }
        // Killed before the program ended, or at once after: it does not linger on, handed to init (where it would
        // run until the test ends).
        EXPECT_TRUE(test::spinUntil([&] { return ended(engine); }, 30s)) << "the engine is not left running";
    }
}

// Ctrl-C typed in the terminal the program was started from, with the user's login shell asked for its search path
// as the engine starts: the shell, interactive, must not keep the terminal's keys for itself once it has answered.
TEST(TallyportShell, CtrlCTypedInItsTerminalEndsTheProgramAndItsEngine) {
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        GTEST_SKIP() << "no bash";
    const int near = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(near, 0);
    const auto closeNear = qScopeGuard([near] { ::close(near); });
    ASSERT_EQ(::grantpt(near), 0);
    ASSERT_EQ(::unlockpt(near), 0);
    // What the program and its engine write to the terminal is read and dropped, so neither waits on a full one.
    QSocketNotifier output(near, QSocketNotifier::Read);
    QObject::connect(&output, &QSocketNotifier::activated, [near] {
        char chunk[4096];
        while (::read(near, chunk, sizeof chunk) > 0) {}
    });
    ::fcntl(near, F_SETFL, ::fcntl(near, F_GETFL) | O_NONBLOCK);

    Runs runs;
    runs.terminal = QByteArray(::ptsname(near));
    runs.shell = bash;
    QProcess& program = runs.launch();
    ASSERT_TRUE(test::spinUntil([&] { return runs.startCount() == 1; }, 60s));
    const pid_t engine = runs.enginePids().value(0);
    ASSERT_EQ(::write(near, "\x03", 1), 1);
    ASSERT_TRUE(finished(program, 30s)) << "Ctrl-C reached nothing";
    EXPECT_TRUE(test::spinUntil([&] { return ended(engine); }, 5s)) << "the engine is left running";
}

TEST(TallyportShell, ALogNobodyReadsHoldsNeitherTheProgramNorItsQuit) {
    // Standard error is a pipe that nobody drains, as a terminal stopped with Ctrl-S or a parent that never reads.
    int unread[2];
    ASSERT_EQ(::pipe2(unread, O_CLOEXEC), 0);
    Runs runs;
    runs.errorTo = unread[1];
    runs.burst = "400000"; // several times what the pipe holds, logged line by line
    QProcess& program = runs.launch();
    // The engine's burst ends only once the program has read it, and so logged (or dropped) every line of it.
    ASSERT_TRUE(test::spinUntil([&] { return Runs::lines(runs.starts + QStringLiteral(".bursts")) == 1; }, 60s));
    // Still answering the bus: a second launch is handed over and ends.
    QProcess& second = runs.launch();
    ASSERT_TRUE(finished(second, 60s));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(runs.startCount(), 1);
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(finished(program, 60s)) << "the quit is not held by the log";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    ASSERT_EQ(runs.enginePids().size(), 1);
    EXPECT_TRUE(test::spinUntil([&] { return ended(runs.enginePids().first()); }, 5s)) << "the engine stopped too";
    ::close(unread[0]);
    ::close(unread[1]);
}

TEST(TallyportShell, ANotifyFloodKeepsAFewCallsInFlightAndDoesNotHoldUpAQuit) {
    // The program's log goes to a file the test reads.
    Runs runs;
    ASSERT_TRUE(runs.logToFile());
    // A server that answers nothing while the engine floods it.
    test::FakeNotificationServer server;
    server.holding = true;
    ASSERT_TRUE(server.serve(runs.bus.connect()));
    runs.notify = QStringLiteral("flood");
    QProcess& program = runs.launch();
    // Dropping starts once the calls in flight and the queue behind them are full; the calls have been sent by then.
    ASSERT_TRUE(
        test::spinUntil([&] { return runs.logged().contains(DesktopNotifications::kDroppedLine.toUtf8()); }, 60s));
    ASSERT_TRUE(test::spinUntil([&] { return server.held() >= DesktopNotifications::kInFlightBound; }, 10s));
    test::drainEvents();
    EXPECT_EQ(server.held(), DesktopNotifications::kInFlightBound);

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(finished(program, 60s));
    // Held up, the quit took half a minute; a second is what it takes on a quiet machine (bench/notify-flood.sh holds
    // that figure), and a loaded one may take several.
    EXPECT_LT(clock.elapsed(), 10'000) << "the flood does not hold up the quit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    ASSERT_EQ(runs.enginePids().size(), 1);
    EXPECT_TRUE(test::spinUntil([&] { return ended(runs.enginePids().first()); }, 30s)) << "the engine stopped too";
}

// Every notification reaches the server, in order, unless the server falls so far behind that the program's bound
// on what it holds is reached (a server slowed by a loaded machine does): then the program drops what does not fit
// and says so, and only what came after all it may hold is missing.
TEST(TallyportShell, NotificationsAtAThousandASecondReachTheServerInOrderAndOnlyTheBoundDropsAny) {
    Runs runs;
    ASSERT_TRUE(runs.logToFile());
    test::FakeNotificationServer server;
    ASSERT_TRUE(server.serve(runs.bus.connect()));
    constexpr int count = 2000;
    runs.notify = QString::number(count);
    runs.notifyEnd = true;
    runs.launch();
    const auto end = [&] {
        return std::find_if(server.shown.cbegin(), server.shown.cend(),
                            [](const auto& shown) { return shown.summary == QStringLiteral("End"); });
    };
    ASSERT_TRUE(test::spinUntil([&] { return end() != server.shown.cend(); }, 180s)) << server.shown.size();
    QFile took(runs.starts + QStringLiteral(".notes"));
    SCOPED_TRACE("the engine wrote them in " +
                 (took.open(QIODevice::ReadOnly) ? took.readAll().trimmed().toStdString() : "?") + " ms");

    QList<int> numbers;
    for (auto shown = server.shown.cbegin(); shown != end(); ++shown)
        numbers << shown->summary.mid(5).toInt();
    ASSERT_FALSE(numbers.isEmpty());
    QList<int> missing;
    int next = 1;
    for (const int number : numbers) {
        ASSERT_GE(number, next) << "in order, each once";
        while (next < number)
            missing << next++;
        ++next;
    }
    while (next <= count)
        missing << next++;
    const bool dropping = runs.logged().contains(DesktopNotifications::kDroppedLine.toUtf8());
    EXPECT_EQ(dropping, !missing.isEmpty()) << missing.size() << " missing";
    // A post is dropped only while the calls in flight and the queue behind them are full, all of them earlier
    // notifications that still reach the server.
    constexpr int held = DesktopNotifications::kInFlightBound + int(DesktopNotifications::kWaitingBound);
    for (const int number : missing) {
        const auto before = std::lower_bound(numbers.cbegin(), numbers.cend(), number) - numbers.cbegin();
        EXPECT_GE(before, held) << "Note " << number << " is missing after only " << before << " shown";
    }
}

// One call of 64 MiB to the connection that the tray item, its exported menu and the notifications share leaves all
// three answering: the panel's host reads the item and its menu as before, and the notifications after it go out
// however many there are.
TEST(TallyportShell, ACallOf64MiBLeavesTheTrayItemItsMenuAndTheNotificationsAnswering) {
    Runs runs;
    test::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.serve(runs.bus.connect()));
    test::FakeNotificationServer server;
    ASSERT_TRUE(server.serve(runs.bus.connect()));
    // More than the program lets await the server's answer at once: past those, each waits for an answer read.
    constexpr int count = 3 * DesktopNotifications::kInFlightBound;
    runs.notify = QString::number(count);
    runs.notifyOnSignal = true;
    runs.launch();
    ASSERT_TRUE(test::spinUntil([&] { return !watcher.items().isEmpty(); }, 60s)) << "the item is on the bus";
    const QString item = watcher.items().first();
    ASSERT_TRUE(item.startsWith(QLatin1Char(':'))) << item.toStdString() << " is the connection's own name";

    // A token as a host hands it over, only far larger: the program has read it whole once it answers.
    auto huge = test::hugeBusCall(runs.bus.address().toStdString(), item.toStdString(), "/StatusNotifierItem",
                                  "org.kde.StatusNotifierItem", "ProvideXdgActivationToken", 64 << 20);
    ASSERT_TRUE(test::spinUntil([&] { return huge.wait_for(0s) == std::future_status::ready; }, 120s));
    EXPECT_EQ(huge.get(), std::string()) << "the call is answered";

    // Each within the host's own bound of 10 s; a connection that no longer reads answers neither ever.
    EXPECT_EQ(watcher.property(item, "Title").toString(), QStringLiteral("Ombrix"));
    const auto menu = watcher.openMenu(item);
    EXPECT_TRUE(menu && !menu->children.isEmpty()) << "the exported menu answers";

    ASSERT_TRUE(test::spinUntil([&] { return Runs::lines(runs.starts + QStringLiteral(".listening")) == 1; }, 30s));
    ASSERT_EQ(runs.enginePids().size(), 1);
    ::kill(runs.enginePids().first(), SIGUSR2);
    // A server's answers left unread would hold the calls past the first few until Qt gives up on them, 25 s later.
    EXPECT_TRUE(test::spinUntil([&] { return server.shown.size() >= count; }, 20s)) << server.shown.size();
    EXPECT_EQ(server.shown.size(), count);
}

TEST(TallyportShell, ACaptureRequestWritesTheLiveViewOnceAndNeverThroughWhatIsThere) {
    const test::XvfbServer x(QSize(1280, 800));
    // A machine without Xvfb skips it; CI, which installs it, fails without it.
    if (!x.missing().isEmpty()) {
        if (test::onCi())
            FAIL() << x.missing().toStdString();
        GTEST_SKIP() << x.missing().toStdString();
    }
    Runs runs;
    runs.watched = true;
    QProcess& running = runs.launch(false, {QStringLiteral("--no-such-flag")}, x.display());
    // A capture waits a few seconds for the accounts page and then gives up, so the request goes once the engine
    // has answered the page: on a loaded machine the engine's start alone can take longer than that.
    ASSERT_TRUE(test::spinUntil([&] { return runs.owned() && Runs::lines(runs.served) >= 1; }, 90s));
    const QString path = runs.scratch.path().startsWith("/tmp/")
                             ? runs.scratch.path() + QStringLiteral("/view.png")
                             : QStringLiteral("/tmp/ombrix-view-%1.png").arg(QCoreApplication::applicationPid());
    QFile::remove(path);
    QProcess& asking = runs.launch(false, {QStringLiteral("--capture-view"), path}, x.display());
    ASSERT_TRUE(finished(asking, 60s));
    EXPECT_EQ(asking.exitCode(), 0);
    // The file is there from its first byte on: the picture is read once it is whole.
    QImage image;
    ASSERT_TRUE(test::spinUntil([&] { return QFile::exists(path) && image.load(path); }, 60s));
    EXPECT_EQ(image.width(), 840) << "twice the popover's width";
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // A second request for the same path: the file is there, so nothing is written and nothing is said.
    const QDateTime written = QFileInfo(path).lastModified();
    QProcess& again = runs.launch(false, {QStringLiteral("--capture-view"), path}, x.display());
    ASSERT_TRUE(finished(again, 60s));
    EXPECT_EQ(again.exitCode(), 0);
    // Requests are answered in order: once a later one for a new path is written, the refused one is done with.
    const QString later = path.chopped(4) + QStringLiteral("-later.png");
    QFile::remove(later);
    QProcess& after = runs.launch(false, {QStringLiteral("--capture-view"), later}, x.display());
    ASSERT_TRUE(finished(after, 60s));
    ASSERT_TRUE(test::spinUntil([&] { return QFileInfo(later).size() > 0; }, 60s));
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    EXPECT_EQ(running.state(), QProcess::Running);
    QFile::remove(path);
    QFile::remove(later);
}

} // namespace
} // namespace ombrix
