#include "app/BrainProcess.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <csignal>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// One host on a fake runtime, with every callback recorded.
class FakeEngine {
public:
    explicit FakeEngine(const QString& behaviour, const QString& shell = QStringLiteral("quiet-shell")) {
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
        configuration.resourceDirectory = std::nullopt;
        configuration.locale = "en_GB";
        host = std::make_unique<BrainProcess>(configuration);
        host->onLog = [this](const QString& line) { logs << line; };
        host->onExit = [this](qint32 status) { exits << status; };
        host->onReady = [this](const QUrl& url) { frames << "ready " + url.toString(); };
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
    EXPECT_EQ(BrainProcess::waitAlerts, (QList<int>{0, 2, 5, 15}));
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
        {"t=abc alone", "t=abc alone"},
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
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(first.isReady());
    EXPECT_EQ(engine.exits, (QList<qint32>{SIGKILL}));
    EXPECT_FALSE(engine.host->processIdentifier());
}

TEST(BrainProcess, DropsWhatAStoppedEngineStillSays) {
    FakeEngine engine("chatty");
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return engine.frames.size() >= 3; }));
    engine.stop();
    const auto heard = engine.frames.size();
    test::spinUntil([] { return false; }, 200ms);
    EXPECT_EQ(engine.frames.size(), heard);
    EXPECT_EQ(engine.exits, (QList<qint32>{SIGTERM}));
}

qint64 residentBytes() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

TEST(BrainProcess, SlowsAFloodingEngineInsteadOfQueueingItsOutput) {
    FakeEngine engine("flood");
    qint64 lines = 0;
    engine.host->onLog = [&](const QString& line) { lines += line.size() > 100000 ? 1 : 0; };
    ASSERT_EQ(engine.start(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return lines > 10; }));
    // While the main thread is busy, the engine may write a gigabyte a second; little of it may wait in memory.
    const qint64 before = residentBytes();
    QThread::msleep(1000);
    EXPECT_LT(residentBytes() - before, 64 * 1024 * 1024);
    test::spinUntil([] { return false; }, 50ms);
    engine.stop();
    EXPECT_EQ(engine.exits.size(), 1);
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
    for (int i = 0; i < 5; ++i)
        engine.host->send("refresh");
    test::spinUntil([] { return false; }, 100ms);
    EXPECT_TRUE(engine.host->processIdentifier());
}

} // namespace
} // namespace ombrix
