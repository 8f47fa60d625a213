#include "app/BrainProcess.h"

#include "accounts/service/WaitAlertMinutes.h"

#include "support/HeapBytes.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// One host on a fake runtime, with every callback recorded.
class FakeEngine {
public:
    explicit FakeEngine(const QString& behaviour, const QString& shell = QStringLiteral("quiet-shell"),
                        const QMap<QString, QString>& extra = {}) {
        QDir root(m_directory.path());
        root.mkpath("engine/web");
        QFile(root.filePath("engine/index.mjs")).open(QIODevice::WriteOnly);
        BrainProcess::Configuration configuration;
        configuration.environment = {
            {"HOME", root.filePath("home")},
            {"PATH", "/usr/bin:/bin"},
            {"SHELL", test::fixturePath("brain/" + shell)},
            {"TALLYPORT_NODE", test::fixturePath("brain/fake-node")},
            {"TALLYPORT_BRAIN_DIR", root.filePath("engine")},
            {"FAKE_BRAIN", behaviour},
            {"FAKE_RECORD", recordPath()},
        };
        configuration.environment.insert(extra);
        configuration.resourceDirectory = std::nullopt;
        configuration.locale = "en_GB";
        host = std::make_unique<BrainProcess>(configuration);
        host->onLog = [this](const QString& line) { logs << line; };
        host->onExit = [this](qint32 status) { exits << status; };
        host->onReady = [this](const QUrl& url, const QString&) { frames << "ready " + url.toString(); };
        host->onNotify = [this](const NotificationFrame& frame) {
            frames << "notify " + frame.title + "|" + frame.body;
        };
        host->onTower = [this](const TowerFrame& frame) { frames << "tower " + frame.tone; };
    }
    ~FakeEngine() {
        if (host)
            QCoro::waitFor(host->stop());
    }

    QString recordPath() const { return QDir(m_directory.path()).filePath("record.txt"); }
    QString engineDirectory() const { return QDir(m_directory.path()).filePath("engine"); }
    std::optional<BrainError> start() { return QCoro::waitFor(host->start()); }
    void stop() { QCoro::waitFor(host->stop()); }
    bool logged(const QString& line, std::chrono::milliseconds limit = 10s) {
        return test::spinUntil([&] { return logs.contains(line); }, limit);
    }

    std::unique_ptr<BrainProcess> host;
    QStringList logs;
    QStringList frames;
    QList<qint32> exits;

private:
    QTemporaryDir m_directory;
};

TEST(BrainProcess, LaunchesWithThePlansArgumentsDirectoryAndEnvironment) {
    FakeEngine engine("rest");
    EXPECT_FALSE(engine.host->processIdentifier());
    ASSERT_EQ(engine.start(), std::nullopt);
    const auto pid = engine.host->processIdentifier();
    ASSERT_TRUE(pid);
    EXPECT_EQ(
        engine.logs.value(0),
        QStringLiteral("brain mode=bundled runtime=%1 pid=%2").arg(test::fixturePath("brain/fake-node")).arg(*pid));
    ASSERT_TRUE(test::spinUntil([&] { return QFile::exists(engine.recordPath()); }));
    QFile file(engine.recordPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList record = QString::fromUtf8(file.readAll()).split('\n');
    EXPECT_EQ(record.value(0), "args: --enable-source-maps index.mjs");
    EXPECT_EQ(record.value(1), "cwd: " + engine.engineDirectory());
    for (const QString& expected :
         {QStringLiteral("TALLYPORT_SHELL=1"), QStringLiteral("TALLYPORT_LOCALE=en_GB"),
          "TALLYPORT_PAGE_DIR=" + engine.engineDirectory() + "/web", QStringLiteral("FAKE_BRAIN=rest")})
        EXPECT_TRUE(record.contains(expected)) << expected.toStdString();
    EXPECT_TRUE(
        record.filter(QRegularExpression("^PATH=" + QRegularExpression::escape(test::fixturePath("brain")) + ":"))
            .size() == 1);

    // Starting again while it runs launches nothing.
    EXPECT_EQ(engine.start(), std::nullopt);
    EXPECT_EQ(engine.host->processIdentifier(), pid);

    engine.stop();
    EXPECT_FALSE(engine.host->processIdentifier());
    EXPECT_EQ(engine.exits.size(), 1);
}

TEST(BrainProcess, TurnsLinesIntoFramesAndLogsTheRest) {
    FakeEngine engine("lines");
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return engine.frames.contains("notify ombrix|last"); }));
    EXPECT_EQ(engine.frames, (QStringList{"tower calm", "notify ombrix|last"}));
    const QStringList expected = {
        "brain: plain words",
        "brain: discarded overlong brain output line",
        "brain: discarded invalid UTF-8 brain output line",
        "discarded malformed brain frame",
        // A byte-order mark is text before the marker: the line is no frame.
        QStringLiteral("brain: \uFEFF@@port@@{\"kind\":\"notify\",\"title\":\"behind a byte-order mark\"}"),
        "brain: fetching http://127.0.0.1:1/x?a=1&t=[redacted]#f and ?t=[redacted]",
    };
    QStringList fromOutput = engine.logs.mid(1);
    fromOutput.removeAll("brain: @@port@@{\"kind\":\"notify\",\"title\":\"on stderr\"}");
    EXPECT_EQ(fromOutput, expected);
    // Standard error is never decoded, even when it carries the marker.
    EXPECT_TRUE(engine.logs.contains("brain: @@port@@{\"kind\":\"notify\",\"title\":\"on stderr\"}"));
    EXPECT_TRUE(engine.exits.isEmpty());
}

TEST(BrainProcess, SendsOnlyAdmittedCommandsInOrder) {
    FakeEngine engine("echo");
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return !engine.frames.isEmpty(); }));
    EXPECT_EQ(engine.frames.value(0), "ready http://127.0.0.1:9/api/accounts?t=secret");
    for (const char* line : {"wait-alert 3", "Refresh", "refresh\n", " view", "wait-alert 05", "wait-alert 5",
                             "rm -rf /", "goodbye", "onboarding-answer finished"})
        engine.host->send(line);
    ASSERT_TRUE(engine.logged("brain: got onboarding-answer finished"));
    EXPECT_EQ(engine.logs.filter("brain: got "),
              (QStringList{"brain: got wait-alert 5", "brain: got goodbye", "brain: got onboarding-answer finished"}));

    // The stop closes its input and terminates it at once; what it says after the stop began is dropped.
    engine.stop();
    EXPECT_FALSE(engine.logs.contains("brain: bye"));
    EXPECT_EQ(engine.exits.size(), 1);
    engine.host->send("goodbye"); // nothing runs: dropped
}

TEST(BrainProcess, AdmitsTheCommandListExactly) {
    const QStringList admitted = {"refresh",
                                  "view",
                                  "goodbye",
                                  "service",
                                  "service-answer on",
                                  "service-answer later",
                                  "onboarding-watch",
                                  "onboarding-rest",
                                  "onboarding-answer finished",
                                  "onboarding-answer skipped",
                                  "wait-alert 0",
                                  "wait-alert 2",
                                  "wait-alert 5",
                                  "wait-alert 15"};
    for (const auto& line : admitted)
        EXPECT_TRUE(BrainProcess::admits(line)) << line.toStdString();
    for (const char* line : {"", "wait-alert", "wait-alert 1", "wait-alert 00", "wait-alert  5", "GOODBYE",
                             "service-answer", "service\n", "view ", "refresh;goodbye"})
        EXPECT_FALSE(BrainProcess::admits(line)) << line;
    EXPECT_EQ(kWaitAlertMinutes, (QList<int>{0, 2, 5, 15}));
}

TEST(BrainProcess, MasksEveryTokenItem) {
    struct Case {
        const char* line;
        const char* masked;
    };
    const Case cases[] = {
        {"http://127.0.0.1:5/api?t=abc", "http://127.0.0.1:5/api?t=[redacted]"},
        {"GET /api?x=1&t=abc&y=2 200", "GET /api?x=1&t=[redacted]&y=2 200"},
        {"/a?t=abc#frag /b?t=def", "/a?t=[redacted]#frag /b?t=[redacted]"},
        {"/a?tt=abc&at=1&token=2", "/a?tt=abc&at=1&token=2"},
        {"/a?t=", "/a?t=[redacted]"},
        {"/A?T=ABC&X=1", "/A?T=[redacted]&X=1"},
        {"t=abc alone", "t=abc alone"},
        // The token ends at any white space, not only at the ASCII space.
        {"?t=ab\u00a0cd", "?t=[redacted]\u00a0cd"},
        {"?t=ab\u2003cd &t=ef\u3000gh", "?t=[redacted]\u2003cd &t=[redacted]\u3000gh"},
        {"?t=ab\tcd ?t=ef\u2028gh ?t=ij\u0085kl", "?t=[redacted]\tcd ?t=[redacted]\u2028gh ?t=[redacted]\u0085kl"},
        {"?t=caf\u00e9\u200bx", "?t=[redacted]"}, // a zero-width space is no white space
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrainProcess::masked(c.line), QString::fromUtf8(c.masked)) << c.line;
}

TEST(BrainProcess, ReportsTheEndOfTheEngineOnceAndStartsAgainWithTheSamePlan) {
    FakeEngine engine("die");
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return !engine.exits.isEmpty(); }));
    EXPECT_EQ(engine.exits, (QList<qint32>{7}));
    EXPECT_FALSE(engine.host->processIdentifier());

    // A second resolution would now fail: the entry is gone. The stored plan is reused instead.
    QFile::remove(engine.engineDirectory() + "/index.mjs");
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return engine.exits.size() == 2; }));
    engine.stop();
    EXPECT_EQ(engine.exits, (QList<qint32>{7, 7}));
}

TEST(BrainProcess, KillsAnEngineThatIgnoresSigterm) {
    FakeEngine engine("stubborn");
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return engine.frames.contains("notify up|"); }));
    QElapsedTimer clock;
    clock.start();
    auto first = engine.host->stop();
    auto second = engine.host->stop();
    QCoro::waitFor(second);
    EXPECT_GE(clock.elapsed(), 2400);
    EXPECT_LT(clock.elapsed(), 20000) << "killed after its 2.5 s, not left running";
    EXPECT_TRUE(first.isReady());
    EXPECT_EQ(engine.exits, (QList<qint32>{SIGKILL}));
    EXPECT_FALSE(engine.host->processIdentifier());
}

TEST(BrainProcess, DropsWhatAStoppedEngineStillSays) {
    FakeEngine engine("chatty");
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return engine.frames.size() >= 3; }));
    engine.stop();
    // Its pipes are closed with its end: whatever it wrote meanwhile can never be read.
    const auto heard = engine.frames.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(engine.frames.size(), heard);
    EXPECT_EQ(engine.exits, (QList<qint32>{SIGTERM}));
}

// A flood of long or of one-byte lines: the pipe is read no faster than its lines are handled, so what waits in
// memory stays bounded however fast the engine writes, and the event loop keeps turning between reads.
TEST(BrainProcess, ReadsAFloodingEngineNoFasterThanItsLinesAreHandled) {
    struct Case {
        const char* behaviour;
        qint64 lines; // handled while the heap is watched
    };
    for (const Case c : {Case{"flood", 200}, Case{"tiny", 400'000}}) {
        FakeEngine engine(c.behaviour);
        qint64 lines = 0;
        qint64 peak = 0;
        engine.host->onLog = [&](const QString&) {
            if (++lines % 64 == 0)
                peak = std::max(peak, test::liveHeapBytes());
        };
        ASSERT_EQ(engine.start(), std::nullopt);
        ASSERT_TRUE(test::spinUntil([&] { return lines > 64; })) << c.behaviour;
        const qint64 before = test::liveHeapBytes();
        peak = before;
        // A timer set now fires while the flood goes on.
        bool ticked = false;
        QTimer::singleShot(1ms, [&] { ticked = true; });
        ASSERT_TRUE(test::spinUntil([&] { return ticked; }, 2s)) << c.behaviour;
        const qint64 atTick = lines;
        ASSERT_TRUE(test::spinUntil([&] { return lines > atTick + c.lines; }, 60s)) << c.behaviour;
        // Two of the longest lines at most: the one being read and the one being handled.
        EXPECT_LT(peak - before, 4 * 1024 * 1024) << c.behaviour;
        engine.stop();
        EXPECT_EQ(engine.exits.size(), 1) << c.behaviour;
    }
}

TEST(BrainProcess, AStopDuringThePlanCancelsTheStart) {
    FakeEngine engine("rest", "slow-shell");
    auto starting = engine.host->start();
    EXPECT_EQ(engine.start(), std::nullopt); // a start is pending: nothing more happens
    engine.stop();
    const auto outcome = QCoro::waitFor(starting);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->isCancellation());
    EXPECT_FALSE(engine.host->processIdentifier());
    EXPECT_TRUE(engine.exits.isEmpty());
    EXPECT_FALSE(QFile::exists(engine.recordPath()));
}

TEST(BrainProcess, PassesOnALaunchFailureAndStaysIdle) {
    FakeEngine engine("rest");
    BrainProcess::Configuration configuration = engine.host->configuration();
    configuration.environment["TALLYPORT_NODE"] = "";
    BrainProcess host(configuration);
    const auto error = QCoro::waitFor(host.start());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "app.ombrix.desktop.brain");
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(error->message, "TALLYPORT_NODE is not executable");
    EXPECT_FALSE(host.processIdentifier());
    // Idle again: the next start tries afresh.
    EXPECT_EQ(QCoro::waitFor(host.start()), error);
}

TEST(BrainProcess, SurvivesWritingToAnEngineThatClosedItsInput) {
    FakeEngine engine("deaf");
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return engine.frames.contains("notify deaf|"); }));
    // Each write fails at once on the closed pipe; the program goes on and so does the engine.
    for (int i = 0; i < 5; ++i)
        engine.host->send("refresh");
    QCoreApplication::processEvents();
    EXPECT_TRUE(engine.host->processIdentifier());
    EXPECT_TRUE(engine.exits.isEmpty());
}

TEST(BrainProcess, RedactsTheTokenInEveryFormItIsSaid) {
    // The token as the address writes it, as text, and as the client would escape it: three different forms.
    const QMap<QString, QString> secret = {
        {"FAKE_TOKEN", "tok%2ben%2Fvalue~1"}, {"FAKE_PLAIN", "tok+en/value~1"}, {"FAKE_ESCAPED", "tok%2Ben%2Fvalue~1"}};
    FakeEngine engine("secrets", "quiet-shell", secret);
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(engine.logged("brain: said"));
    const QStringList said = {
        "brain: token=[redacted];",
        "brain: {\"t\":\"[redacted]\"}",
        "brain: Authorization: Bearer [redacted]",
        "brain: [redacted]",
        "brain: as written [redacted], escaped [redacted].",
        "brain: T=[redacted]",
        "brain: wrapped [redacted] here",
    };
    // The two outputs are read apart: the marker from one says nothing of how far the other has come.
    test::spinUntil(
        [&] {
            return std::all_of(said.begin(), said.end(),
                               [&](const QString& line) { return engine.logs.count(line) >= 2; });
        },
        20s);
    for (const auto& line : said)
        EXPECT_EQ(engine.logs.count(line), 2) << line.toStdString(); // once from each output
    for (const auto& line : engine.logs)
        for (const auto& form : secret)
            EXPECT_FALSE(line.contains(form, Qt::CaseInsensitive)) << line.toStdString();
}

TEST(BrainProcess, RedactsTheTokenInAnyCaseAndBrokenByWhiteSpace) {
    const QStringList forms = {"f00dcafe1234beef"};
    const struct {
        const char* line;
        const char* logged;
    } rows[] = {
        {"token f00dcafe1234beef", "token [redacted]"},
        {"T=F00DCAFE1234BEEF", "T=[redacted]"},
        {"mixed F00dCafe1234bEEF.", "mixed [redacted]."},
        {"wrapped f00dcafe 1234beef here", "wrapped [redacted] here"},
        {"grouped F00D CAFE 1234 BEEF", "grouped [redacted]"},
        {"tabbed f00dcafe1234\t\tbeef!", "tabbed [redacted]!"},
        {"twice f00dcafe1234beef and F00D CAFE1234BEEF", "twice [redacted] and [redacted]"},
        {"GET /?T=F00DCAFE1234BEEF&x=1", "GET /?T=[redacted]&x=1"},
        // Broken right after the query item: the whole of it goes, not only its first piece.
        {"GET /?t=f00dcafe 1234beef 200", "GET /?t=[redacted] 200"},
        // A piece of it alone is not the token.
        {"part f00dcafe1234bee", "part f00dcafe1234bee"},
        {"spaced f00dcafe1234 bee f", "spaced [redacted]"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(BrainProcess::redacted(r.line, forms), QString::fromUtf8(r.logged)) << r.line;

    // Forms said overlapping: one cut covers both.
    EXPECT_EQ(BrainProcess::redacted("x tok%2ben/value~1 y", {"tok%2ben/value~1", "2ben/value~1"}), "x [redacted] y");
    // Before the token is known, the query rule still holds in any case.
    EXPECT_EQ(BrainProcess::redacted("GET /?T=ABC&x=1", {}), "GET /?T=[redacted]&x=1");
}

TEST(BrainProcess, LeavesAShortTokenToTheQueryRule) {
    // Looked for everywhere, a token this short would blot out ordinary words.
    const QMap<QString, QString> secret = {{"FAKE_TOKEN", "ab12"}, {"FAKE_PLAIN", "ab12"}, {"FAKE_ESCAPED", "ab12"}};
    FakeEngine engine("secrets", "quiet-shell", secret);
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(engine.logged("brain: said"));
    EXPECT_TRUE(engine.logs.contains("brain: Authorization: Bearer ab12"));
    EXPECT_TRUE(engine.logs.contains("brain: as written ab12, escaped ab12."));
}

// What this process's descriptors lead to ("pipe:[inode]", a path...). Compared by what they lead to, not counted:
// an earlier test's leftover closing meanwhile (its process reaped, its object deleted) neither hides a leak nor
// reads as one, and a pipe's inode is never the same as another's.
QSet<QString> openDescriptors() {
    QSet<QString> open;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        open << QFile::symLinkTarget(fds.filePath(fd));
    return open;
}

TEST(BrainProcess, LetsGoOfThePipesThatAProcessLeftBehindStillHolds) {
    FakeEngine engine("orphan");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QSet<QString> before = openDescriptors();
    ASSERT_EQ(engine.start(), std::nullopt);
    // Its end is reported while what it left behind still runs, and what it said last is heard first.
    ASSERT_TRUE(test::spinUntil([&] { return !engine.exits.isEmpty(); }));
    EXPECT_EQ(engine.exits, (QList<qint32>{3}));
    EXPECT_TRUE(engine.logs.contains("brain: last words"));
    QFile orphanFile(engine.recordPath() + ".orphan");
    ASSERT_TRUE(orphanFile.open(QIODevice::ReadOnly));
    const pid_t orphan = pid_t(orphanFile.readAll().trimmed().toInt());
    orphanFile.close();
    ASSERT_GT(orphan, 0);
    EXPECT_EQ(::kill(orphan, 0), 0) << "the process it left behind should still run";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ((openDescriptors() - before).values().join(u' ').toStdString(), "") << "still open";
    ::kill(orphan, SIGKILL);
}

TEST(BrainProcess, KeepsInheritedDescriptorsFromTheEngine) {
    // A descriptor the program got without close-on-exec, as from a careless parent.
    constexpr int kInherited = 77;
    const int opened = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    ASSERT_EQ(::dup2(opened, kInherited), kInherited);
    ::close(opened);
    FakeEngine engine("inherits", "quiet-shell", {{"FAKE_FD", QString::number(kInherited)}});
    ASSERT_EQ(engine.start(), std::nullopt);
    EXPECT_TRUE(engine.logged("brain: descriptor 77 closed")) << engine.logs.join('\n').toStdString();
    ::close(kInherited);
}

// The state letter of a process, as /proc shows it.
QChar processState(qint32 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() ? QChar() : QChar(text[close + 2]);
}

TEST(BrainProcess, WritesWhatThePipeCannotTakeYetOnceTheEngineReads) {
    FakeEngine engine("late");
    ASSERT_EQ(engine.start(), std::nullopt);
    const qint32 pid = *engine.host->processIdentifier();
    ASSERT_TRUE(test::spinUntil([&] { return processState(pid) == u'T'; })); // stopped before reading
    // More than the pipe holds: the rest waits for room, in order.
    constexpr int kCommands = 10'000;
    for (int i = 0; i < kCommands; ++i)
        engine.host->send(i % 2 ? "view" : "refresh");
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(test::spinUntil([&] { return engine.logs.filter("brain: got ").size() == kCommands; }, 30s));
    const QStringList got = engine.logs.filter("brain: got ");
    for (int i = 0; i < kCommands; ++i)
        ASSERT_EQ(got[i], i % 2 ? "brain: got view" : "brain: got refresh") << i;
}

} // namespace
} // namespace ombrix
