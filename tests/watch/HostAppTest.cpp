#include "watch/HostApp.h"

#include "platform/X11Clients.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>
#include <memory>

namespace ombrix {
namespace {

using Chain = QHash<qint32, qint32>; // pid → parent

// Captures a copy of the chain. A pid missing from the chain has no parent, just like a process
// that has ended.
HostApp::Parent parents(const Chain& chain) {
    return [chain](qint32 pid) -> std::optional<qint32> {
        if (!chain.contains(pid))
            return std::nullopt;
        return chain.value(pid);
    };
}

// Answers for the pids that own a window, and counts every lookup.
struct Windows {
    QSet<qint32> owners;
    int lookups = 0;
    // The lambda captures this, so the Windows must outlive the lookup it returns. The window id
    // is pid times 10, so a test can tell which pid's window came back.
    HostApp::Lookup lookup() {
        return [this](qint32 pid) -> std::optional<HostApp> {
            ++lookups;
            if (!owners.contains(pid))
                return std::nullopt;
            return HostApp{pid, quint32(pid * 10)};
        };
    }
};

// A chain 100 → 101 → … → 100 + n, ending at pid 1.
Chain straight(int n) {
    // For example, straight(3) maps 100→101, 101→102, 102→103 and 103→1.
    Chain chain;
    for (int i = 0; i < n; ++i)
        chain.insert(100 + i, 101 + i);
    chain.insert(100 + n, 1);
    return chain;
}

// The lookup is tried on the start pid first and then on each parent, for at most 16 lookups in
// all: the pid itself and 15 ancestors. The climb stops without a lookup when the next parent is
// 1, 0, the same pid, or unknown. So straight(3) with owner 1 makes 4 lookups (100 to 103), and a
// chain of 100→101 with 101 unknown makes 2.
TEST(HostApp, ClimbsTheParentsToTheNearestWindowOwner) {
    struct Case {
        const char* why;
        Chain chain;
        QSet<qint32> owners;
        std::optional<qint32> host;
        int lookups;
    };
    const Case cases[] = {
        {"the session's own process owns a window: no climb", straight(3), {100, 101}, 100, 1},
        {"the grandparent owns it", straight(3), {102}, 102, 3},
        {"the 15th ancestor is the last one looked at", straight(20), {115}, 115, 16},
        {"the 16th ancestor is one too far", straight(20), {116}, std::nullopt, 16},
        {"the chain reaches pid 1", straight(3), {1}, std::nullopt, 4},
        {"a process that is its own parent", Chain{{100, 100}}, {}, std::nullopt, 1},
        {"a parent of 0", Chain{{100, 0}}, {}, std::nullopt, 1},
        {"a process that ended has no parent", Chain{{100, 101}}, {}, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        // A fresh Windows per case, so lookups starts at zero for each count.
        Windows windows{c.owners};
        const auto host = HostApp::of(100, windows.lookup(), parents(c.chain));
        ASSERT_EQ(host.has_value(), c.host.has_value()) << c.why;
        if (host) {
            EXPECT_EQ(host->pid, *c.host) << c.why;
            EXPECT_EQ(host->window, quint32(*c.host * 10)) << c.why;
        }
        EXPECT_EQ(windows.lookups, c.lookups) << c.why;
    }
}

// The parent is the second field after the last ')', since the command name in parentheses may
// itself hold spaces or ')'. In "4242 ()) S 99 1" the last ')' is followed by S and then 99. A
// missing or non-numeric field, or no parenthesis at all, gives no parent.
TEST(HostApp, ReadsTheParentAfterTheLastParenthesis) {
    struct Case {
        QByteArray stat;
        std::optional<qint32> parent;
    };
    const Case cases[] = {
        {"4242 (zsh) S 4100 4242 4242 34816 4300 4194304", 4100},
        {"4242 (a) b (c) S 17 4242", 17},
        {"4242 (two words) R 1 0", 1},
        {"4242 ()) S 99 1", 99},
        {"4242 (zsh) S", std::nullopt},
        {"4242 (zsh) S x", std::nullopt},
        {"4242 zsh S 4100", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostApp::parentFromStat(c.stat), c.parent) << c.stat.toStdString();

    // Live reads: the test's own parent matches getppid(), while pid 0, a negative pid and a pid
    // with no process give nothing.
    EXPECT_EQ(HostApp::parent(qint32(getpid())), qint32(getppid()));
    EXPECT_EQ(HostApp::parent(0), std::nullopt);
    EXPECT_EQ(HostApp::parent(-5), std::nullopt);
    EXPECT_EQ(HostApp::parent(std::numeric_limits<qint32>::max()), std::nullopt);
}

// From the cases: the block is split on NUL bytes, and each piece is split at its first '=' and
// kept only if its key is in HostTab::keys(). Empty pieces, pieces without '=', and pieces that
// are not UTF-8 are skipped, a later duplicate wins, and a final NUL is not required. The lengths
// are passed explicitly because the literals hold NULs that a plain char pointer would stop at.
TEST(HostApp, KeepsOnlyTheAskedVariablesOfAnEnvironment) {
    const QSet<QString> keys = HostTab::keys();
    struct Case {
        const char* why;
        QByteArray block;
        QHash<QString, QString> expected;
    };
    const Case cases[] = {
        {"nothing to read", QByteArray(), {}},
        {"other variables only", QByteArray("HOME=/home/ana\0PATH=/bin\0", 25), {}},
        {"a value holding '='", QByteArray("CMUX_SURFACE_ID=a=b\0", 20), {{"CMUX_SURFACE_ID", "a=b"}}},
        {"the later value wins",
         QByteArray("CMUX_WORKSPACE_ID=one\0X=1\0CMUX_WORKSPACE_ID=two\0", 48),
         {{"CMUX_WORKSPACE_ID", "two"}}},
        {"empty pieces and pieces without '=' are skipped",
         QByteArray("\0\0CMUX_SURFACE_ID\0CMUX_WORKSPACE_ID=\0", 37),
         {{"CMUX_WORKSPACE_ID", ""}}},
        {"a piece that is not UTF-8 is skipped",
         QByteArray("CMUX_SURFACE_ID=\xff\xfe\0CMUX_WORKSPACE_ID=w\0", 39),
         {{"CMUX_WORKSPACE_ID", "w"}}},
        {"no final NUL", QByteArray("CMUX_SURFACE_ID=s"), {{"CMUX_SURFACE_ID", "s"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostApp::environmentFrom(c.block, keys), c.expected) << c.why;

    // The test's own process, as the kernel shows it.
    const QHash<QString, QString> own = HostApp::environment(qint32(getpid()), {QStringLiteral("PATH")});
    // Only PATH was asked for, so the live read holds exactly one entry, equal to the test's own
    // PATH.
    EXPECT_EQ(own.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
    EXPECT_EQ(own.size(), 1);
    EXPECT_TRUE(HostApp::environment(std::numeric_limits<qint32>::max(), {QStringLiteral("PATH")}).isEmpty());
}

// Commands come out only when both CMUX_WORKSPACE_ID and CMUX_SURFACE_ID are in the strict
// 8-4-4-4-12 hexadecimal form with hyphens. Upper case is accepted and passed on as read. Braces,
// trailing space, a line break, a misplaced hyphen, a letter beyond f and a non-ASCII digit are
// all rejected, and any single failure yields no commands. The result selects the workspace and
// then focuses the surface's panel in it.
TEST(HostTab, CommandsNeedBothIdentifiersInTheStrictUuidForm) {
    const QString w = QStringLiteral("0f8e3c2a-5b1d-4c7e-9a6f-2d4b8e1c3a5f");
    const QString s = QStringLiteral("A1B2C3D4-E5F6-4789-ABCD-EF0123456789");
    const QList<QStringList> both{{"workspace", "select", "--workspace", w},
                                  {"focus-panel", "--panel", s, "--workspace", w}};
    struct Case {
        const char* why;
        QHash<QString, QString> environment;
        QList<QStringList> expected;
    };
    const Case cases[] = {
        {"both present, passed as read", {{"CMUX_WORKSPACE_ID", w}, {"CMUX_SURFACE_ID", s}}, both},
        {"no surface", {{"CMUX_WORKSPACE_ID", w}}, {}},
        {"no workspace", {{"CMUX_SURFACE_ID", s}}, {}},
        {"not a UUID", {{"CMUX_WORKSPACE_ID", "not-a-uuid"}, {"CMUX_SURFACE_ID", s}}, {}},
        {"braces are not the strict form", {{"CMUX_WORKSPACE_ID", "{" + w + "}"}, {"CMUX_SURFACE_ID", s}}, {}},
        {"no hyphens", {{"CMUX_WORKSPACE_ID", w}, {"CMUX_SURFACE_ID", QString(s).remove('-')}}, {}},
        {"trailing text", {{"CMUX_WORKSPACE_ID", w + " "}, {"CMUX_SURFACE_ID", s}}, {}},
        {"a final line break", {{"CMUX_WORKSPACE_ID", w}, {"CMUX_SURFACE_ID", s + "\n"}}, {}},
        {"a hyphen out of place", {{"CMUX_WORKSPACE_ID", w}, {"CMUX_SURFACE_ID", QString(s).replace(8, 2, "4-")}}, {}},
        {"a letter beyond f", {{"CMUX_WORKSPACE_ID", QString(w).replace(0, 1, "g")}, {"CMUX_SURFACE_ID", s}}, {}},
        {"a digit of another script", {{"CMUX_WORKSPACE_ID", QString(w).replace(0, 1, QChar(0x0663))}, {"CMUX_SURFACE_ID", s}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostTab::commands(c.environment), c.expected) << c.why;
}

TEST(HostApp, FindsNothingWithoutAnX11Display) {
    // The tests run on the offscreen platform: no window manager to ask.
    if (X11Clients::application())
        GTEST_SKIP() << "running on an X11 display";
    EXPECT_EQ(HostApp::of(qint32(getpid())), std::nullopt);
    EXPECT_EQ(HostApp::of(std::numeric_limits<qint32>::max()), std::nullopt);
}

// A screen with a window manager that keeps the EWMH lists, each process bounded in time and ended with the test.
class WindowManagerDisplay {
public:
    // Each missing piece sets m_missing and returns early, leaving the later members unset, so
    // callers must check missing() before clients(). The order is: Xvfb, then a connection retried
    // for up to 10 s, then openbox started on that display with session management off. openbox is
    // not waited for here; host() waits for window listings instead.
    WindowManagerDisplay() {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            m_missing = QStringLiteral("openbox is needed");
            return;
        }
        m_server = std::make_unique<test::XvfbServer>(QSize(800, 600));
        if (!m_server->missing().isEmpty()) {
            m_missing = m_server->missing();
            return;
        }
        m_display = m_server->display();
        if (!test::spinUntil([&] { return (m_clients = X11Clients::connect(m_display.toUtf8())).has_value(); },
                             std::chrono::seconds(10))) {
            m_missing = QStringLiteral("Xvfb took no connection");
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        m_manager.setProcessEnvironment(environment);
        m_manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_manager.start(openbox, {"--sm-disable"});
    }

    ~WindowManagerDisplay() {
        for (auto& host : m_hosts) {
            host->closeWriteChannel();
            if (!host->waitForFinished(3000))
                host->kill();
            host->waitForFinished(1000);
        }
        m_clients.reset();
        m_manager.terminate();
        if (!m_manager.waitForFinished(3000))
            m_manager.kill();
        m_manager.waitForFinished(1000);
        m_server.reset();
    }

    const QString& missing() const { return m_missing; }
    // Dereferences the optional, so it is valid only when missing() is empty.
    const X11Clients& clients() const { return *m_clients; }

    struct Host {
        qint32 pid = 0;
        qint32 session = 0;
        quint32 window = 0;
    };

    // Starts a stand-in terminal and waits until the window manager lists its window.
    std::optional<Host> host() {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        process->setProcessEnvironment(environment);
        process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/ombrix_host_window"));
        if (!test::spinUntil([&] { return process->canReadLine(); }, std::chrono::seconds(10)))
            return std::nullopt;
        const QList<QByteArray> line = process->readLine().trimmed().split(' ');
        if (line.size() != 2)
            return std::nullopt;
        Host host{qint32(process->processId()), line[0].toInt(), line[1].toUInt()};
        // Stored before the wait below, so the destructor still ends the process if its window
        // never appears.
        m_hosts.push_back(std::move(process));
        if (!test::spinUntil([&] { return clients().windowsByProcess().value(host.pid) == host.window; },
                             std::chrono::seconds(10)))
            return std::nullopt;
        return host;
    }

private:
    QString m_missing;
    QString m_display;
    std::unique_ptr<test::XvfbServer> m_server;
    QProcess m_manager;
    std::optional<X11Clients> m_clients;
    std::vector<std::unique_ptr<QProcess>> m_hosts;
};

// Two hosts are used, so each activation must reach the right window rather than whichever opened
// last.
TEST(HostApp, OpeningASessionActivatesItsTerminalWindow) {
    WindowManagerDisplay display;
    if (!display.missing().isEmpty())
        GTEST_SKIP() << display.missing().toStdString();
    const auto first = display.host();
    const auto second = display.host();
    ASSERT_TRUE(first && second);

    // Reads the window list again on every call, so the lookup sees the screen as it is now.
    const auto lookup = [&](qint32 pid) -> std::optional<HostApp> {
        const QHash<qint32, quint32> windows = display.clients().windowsByProcess();
        if (!windows.contains(pid))
            return std::nullopt;
        return HostApp{pid, windows.value(pid)};
    };
    for (const auto& wanted : {*first, *second}) {
        // The session is the host's child: one step up finds the window.
        const auto host = HostApp::of(wanted.session, lookup);
        ASSERT_TRUE(host.has_value());
        EXPECT_EQ(host->pid, wanted.pid);
        EXPECT_EQ(host->window, wanted.window);
        // Activation goes through the window manager and takes effect asynchronously, so the
        // active window is polled for up to 5 s.
        display.clients().activate(host->window);
        EXPECT_TRUE(test::spinUntil([&] { return display.clients().activeWindow() == wanted.window; },
                                    std::chrono::seconds(5)));
    }
    // The test's own process owns no window on that screen, and neither does any of its parents.
    EXPECT_EQ(HostApp::of(qint32(getpid()), lookup), std::nullopt);
}

} // namespace
} // namespace ombrix
