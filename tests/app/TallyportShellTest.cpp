#include "platform/InstanceBus.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// Whole runs of the program on a bus of their own, with a stand-in runtime that counts the engine's starts.
struct Runs {
    test::PrivateBus bus;
    QTemporaryDir scratch;
    QString starts = scratch.path() + QStringLiteral("/starts");
    std::vector<std::unique_ptr<QProcess>> programs;

    QProcess& launch(bool stubborn = false) {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TALLYPORT_NODE", test::fixturePath("brain/counting-node"));
        environment.insert("SHELL", test::fixturePath("brain/quiet-shell"));
        environment.insert("FAKE_STARTS", starts);
        if (stubborn)
            environment.insert("FAKE_STUBBORN", "1");
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(test::tallyportPath(), {});
        EXPECT_TRUE(program->waitForStarted(5000));
        programs.push_back(std::move(program));
        return *programs.back();
    }
    int startCount() const {
        QFile file(starts);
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
    }
};

bool finished(QProcess& program, std::chrono::milliseconds limit) {
    return test::spinUntil([&] { return program.state() == QProcess::NotRunning; }, limit);
}

TEST(TallyportShell, ASecondLaunchHandsOverAndEndsBeforeStartingAnEngine) {
    Runs runs;
    QProcess& first = runs.launch();
    ASSERT_TRUE(test::spinUntil([&] { return runs.owned() && runs.startCount() == 1; }, 20s));
    QProcess& second = runs.launch();
    ASSERT_TRUE(finished(second, 20s));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(runs.startCount(), 1);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST(TallyportShell, TwoLaunchesAtOnceLeaveExactlyOneInstance) {
    Runs runs;
    QProcess& a = runs.launch();
    QProcess& b = runs.launch();
    ASSERT_TRUE(test::spinUntil(
        [&] { return (a.state() == QProcess::NotRunning) != (b.state() == QProcess::NotRunning); }, 20s));
    ASSERT_TRUE(test::spinUntil([&] { return runs.startCount() == 1; }, 20s));
    test::spinUntil([] { return false; }, 500ms);
    EXPECT_EQ(runs.startCount(), 1);
    QProcess& ended = a.state() == QProcess::NotRunning ? a : b;
    EXPECT_EQ(ended.exitCode(), 0);
}

TEST(TallyportShell, TermWaitsForTheEngineToStopAndASecondSignalEndsAtOnce) {
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "two signals" : "one signal");
        Runs runs;
        QProcess& program = runs.launch(/*stubborn=*/true);
        ASSERT_TRUE(test::spinUntil([&] { return runs.startCount() == 1; }, 20s));
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.processId()), SIGTERM);
        if (twice) {
            test::spinUntil([] { return false; }, 300ms);
            ::kill(pid_t(program.processId()), SIGINT);
        }
        ASSERT_TRUE(finished(program, 15s));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        if (twice)
            EXPECT_LT(clock.elapsed(), 2000) << "the second request does not wait for the engine";
        else
            EXPECT_GE(clock.elapsed(), 2400) << "the engine ignoring SIGTERM is given its 2.5 s";
    }
}

} // namespace
} // namespace ombrix
