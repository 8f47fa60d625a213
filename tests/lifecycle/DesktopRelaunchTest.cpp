/*
 * Runs the relaunch script for real and reads its log back as steps. The fixture builds an app
 * folder whose path has spaces, brackets, parentheses and '+', and copies cat into it as the new
 * program. Tests cover: waiting for the old process, killing one that stays past the limit, failed
 * attempts ending in "step=failed", the environment the script receives, a log folder that does
 * not exist, and how spawnDetached starts a process in its own session.
 */
#include "lifecycle/DesktopRelaunch.h"

#include "UpdateTestKit.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace ombrix {
namespace {

// The relaunch script run for real by /bin/sh, with short timings. The "new program" is a copy of cat fed by a
// pipe, so that its command line is exactly its path and it stays up until the test ends it.
class Relaunch : public ::testing::Test {
protected:
    // The path holds shell and regex specials, so an unquoted or unescaped use of it in the script
    // or in pgrep would fail to find the program.
    void SetUp() override {
        app = dir.path() + "/My Apps (1) [x]/Om+brix.v2";
        exe = app + "/bin/tally port";
        QDir().mkpath(app + "/bin");
        // Run with no arguments, cat waits on its standard input. Its command line is then just
        // its path, which pgrep -fx matches.
        ASSERT_TRUE(QFile::copy("/usr/bin/cat", exe));
        ::chmod(QFile::encodeName(exe).constData(), 0755);
        // The state folder is made first, so the script can write its log; the missing-folder test
        // points elsewhere.
        log = dir.path() + "/state/ombrix-updates.log";
        QDir().mkpath(dir.path() + "/state");
    }
    void TearDown() override {
        // Launched programs are not children of the test, so every pid that instances() saw is
        // killed here.
        for (const pid_t pid : started)
            ::kill(pid, SIGKILL);
        if (old.state() != QProcess::NotRunning) {
            old.kill();
            old.waitForFinished();
        }
    }

    DesktopRelaunch::Options options() {
        DesktopRelaunch::Options options;
        options.why = "update";
        // Piping `sleep 20` into the program in the background lets the launch return at once with
        // status 0 while the program stays up for the test to find.
        options.launch = "sleep 20 | \"$OMBRIX_UPDATE_EXE\" &";
        options.app = app;
        options.executable = exe;
        options.log = log;
        // The order is gone, settle, up, stays, as the environment test reads back
        // OMBRIX_UPDATE_GONE, _SETTLE, _UP and _STAYS.
        options.timing = {1, 0.5, 2, 1};
        return options;
    }
    // An old process whose parent reaps it (a zombie would still answer kill -0).
    pid_t oldProcess(const QString& command) {
        old.start("/bin/sh", {"-c", command});
        EXPECT_TRUE(old.waitForStarted());
        return pid_t(old.processId());
    }
    QStringList steps() const {
        QStringList steps;
        // Every line must start with a UTC timestamp and " relaunch ". Only the text after that
        // marker is kept, such as "step=failed".
        for (const QString& line : QString::fromUtf8(test::readFile(log)).split('\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(
                QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ relaunch ").match(line).hasMatch())
                << line.toStdString();
            steps.append(line.section(" relaunch ", 1));
        }
        return steps;
    }
    bool ended() const {
        const QStringList lines = steps();
        // The script has finished once its last step is an up line or "step=failed". An empty or
        // missing log counts as not finished.
        return !lines.isEmpty() && (lines.last().startsWith("step=up ") || lines.last() == "step=failed");
    }
    // The instances of the new program now running.
    QList<pid_t> instances() {
        QProcess pgrep;
        // Each regex metacharacter gets a backslash, so "(1)" becomes "\(1\)" and -fx matches the
        // whole command line literally.
        const QString pattern = QString(exe).replace(QRegularExpression(R"(([][\\.*^$+?(){}|]))"), "\\\\1");
        pgrep.start("/usr/bin/pgrep", {"-fx", pattern});
        pgrep.waitForFinished();
        QList<pid_t> pids;
        for (const QByteArray& line : pgrep.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                pids.append(pid_t(line.toInt()));
        // Everything found is recorded for TearDown to kill.
        started += pids;
        return pids;
    }
    void run(const DesktopRelaunch::Options& options) {
        const auto pid = DesktopRelaunch::start(options);
        ASSERT_TRUE(pid);
        // On timeout the log gathered so far is printed to explain the wait.
        ASSERT_TRUE(test::spinUntil([&] { return ended(); }, std::chrono::seconds(30)))
            << steps().join('\n').toStdString();
    }

    QTemporaryDir dir;
    QString app;
    QString exe;
    QString log;
    QProcess old;
    QList<pid_t> started;
};

TEST_F(Relaunch, WaitsForTheOldProcessThenStartsTheNewOneOnce) {
    auto relaunch = options();
    // The old process ends by itself after half a second, so the script sees it go without killing
    // it.
    relaunch.old = oldProcess("sleep 0.5");
    run(relaunch);
    const QStringList lines = steps();
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QString("step=waiting old=%1 why=update").arg(*relaunch.old));
    EXPECT_TRUE(lines[1].startsWith("step=old gone after_ds=")) << lines[1].toStdString();
    // The last '='-separated field is the wait count, which must be nonzero because the old
    // process lived for a while.
    EXPECT_GE(lines[1].section('=', -1).toInt(), 1);
    EXPECT_EQ(lines[2], "step=launched attempt=1 status=0");
    const QList<pid_t> pids = instances();
    ASSERT_EQ(pids.size(), 1) << "matched literally, spaces and brackets included";
    // The pid logged as up must be the one instance pgrep finds.
    EXPECT_EQ(lines[3], QString("step=up pid=%1 attempt=1 after_s=0").arg(pids[0]));
}

TEST_F(Relaunch, AnOldProcessThatStaysIsKilledOnEveryPollPastTheLimit) {
    auto relaunch = options();
    // The old process ignores SIGTERM and keeps looping, so only the script's signal 9 can end it.
    relaunch.old = oldProcess("trap '' TERM; while :; do sleep 0.05; done");
    // With gone at 0, the limit is already past at the first poll.
    relaunch.timing.gone = 0;
    // An instance already up: no second one is launched.
    QProcess running;
    // This instance is up before the script runs, so the script must report it with already=true
    // and launch nothing.
    running.start(exe, {});
    ASSERT_TRUE(running.waitForStarted());
    run(relaunch);
    const QStringList lines = steps();
    EXPECT_GE(lines.count("step=old still running, stopped"), 1);
    EXPECT_TRUE(lines.contains(QString("step=up pid=%1 attempt=1 already=true").arg(running.processId())))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.join('\n').contains("step=launched"));
    ASSERT_TRUE(test::spinUntil([&] { return old.state() == QProcess::NotRunning; }));
    // QProcess reports a death by signal as CrashExit.
    EXPECT_EQ(old.exitStatus(), QProcess::CrashExit) << "killed with signal 9";
    running.kill();
    running.waitForFinished();
}

TEST_F(Relaunch, TwoFailedAttemptsEndTheLogWithFailed) {
    auto relaunch = options();
    // No process with this pid exists, so the wait ends at once with after_ds=0.
    relaunch.old = 999999; // long gone
    // Every launch exits with status 7 and never starts the program, so each attempt is followed
    // by "not up".
    relaunch.launch = "(exit 7)";
    relaunch.timing = {1, 0.5, 1, 1};
    run(relaunch);
    EXPECT_EQ(steps(), (QStringList{"step=waiting old=999999 why=update", "step=old gone after_ds=0",
                                    "step=launched attempt=1 status=7", "step=not up attempt=1",
                                    "step=launched attempt=2 status=7", "step=not up attempt=2", "step=failed"}));
}

TEST_F(Relaunch, TheEnvironmentCarriesEveryValueInItsVariable) {
    auto relaunch = options();
    relaunch.old = 42;
    // KEEP passes through, but the caller's OMBRIX_UPDATE_WHY is replaced by options.why
    // ("update").
    relaunch.environment = QMap<QString, QString>{{"KEEP", "1"}, {"OMBRIX_UPDATE_WHY", "stale"}};
    const auto variables = DesktopRelaunch::environment(relaunch);
    EXPECT_EQ(variables.value("KEEP"), "1");
    EXPECT_EQ(variables.value("OMBRIX_UPDATE_OLD"), "42");
    EXPECT_EQ(variables.value("OMBRIX_UPDATE_APP"), app);
    EXPECT_EQ(variables.value("OMBRIX_UPDATE_EXE"), exe);
    EXPECT_EQ(variables.value("OMBRIX_UPDATE_LOG"), log);
    EXPECT_EQ(variables.value("OMBRIX_UPDATE_WHY"), "update");
    EXPECT_EQ(variables.value("OMBRIX_UPDATE_LAUNCH"), relaunch.launch);
    EXPECT_EQ(variables.value("OMBRIX_UPDATE_GONE"), "1");
    EXPECT_EQ(variables.value("OMBRIX_UPDATE_SETTLE"), "0.5");
    EXPECT_EQ(variables.value("OMBRIX_UPDATE_UP"), "2");
    EXPECT_EQ(variables.value("OMBRIX_UPDATE_STAYS"), "1");
    // seconds() keeps at least one decimal (1 gives "1.0") and adds no trailing zeros (2.25 stays
    // "2.25").
    EXPECT_EQ(DesktopRelaunch::seconds(1.0), "1.0");
    EXPECT_EQ(DesktopRelaunch::seconds(0.5), "0.5");
    EXPECT_EQ(DesktopRelaunch::seconds(2.25), "2.25");
    EXPECT_EQ(DesktopRelaunch::Options().launch, "setsid -f \"$OMBRIX_UPDATE_EXE\"");
    // The prelude follows a line break and comes before a blank line and the first step=waiting
    // note.
    EXPECT_TRUE(DesktopRelaunch::script("PRELUDE\n").contains("\nPRELUDE\n\nnote \"step=waiting"));
}

TEST_F(Relaunch, AMissingLogFolderStillRelaunchesAndWritesNothing) {
    auto relaunch = options();
    relaunch.old = 999999;
    relaunch.log = dir.path() + "/missing/ombrix-updates.log";
    ASSERT_TRUE(DesktopRelaunch::start(relaunch));
    // The program still launches, found within 20 s, though the log cannot be written.
    ASSERT_TRUE(test::spinUntil([&] { return !instances().isEmpty(); }, std::chrono::seconds(20)));
    // The script does not create the log's folder.
    EXPECT_FALSE(QFile::exists(dir.path() + "/missing"));
}

TEST(SpawnDetached, RunsInANewSessionWithOnlyTheStandardDescriptors) {
    QTemporaryDir dir;
    const QString out = dir.path() + "/out";
    // The script sends all output to $OUT, prints its session id and lists its own open
    // descriptors.
    const auto pid = DesktopRelaunch::spawnDetached(
        "/bin/sh", {"-c", "exec > \"$OUT\"; ps -o sid= -p $$; ls /proc/$$/fd; echo done"},
        {{"OUT", out}, {"PATH", "/usr/bin:/bin"}});
    ASSERT_TRUE(pid);
    ASSERT_TRUE(test::spinUntil([&] { return test::readFile(out).endsWith("done\n"); }));
    ::waitpid(*pid, nullptr, 0);
    const QStringList lines = QString::fromUtf8(test::readFile(out)).split('\n', Qt::SkipEmptyParts);
    // A session id equal to the process's own pid means it leads a new session.
    EXPECT_EQ(lines[0].trimmed().toInt(), *pid) << "the leader of its own session";
    // 0 and 2 from /dev/null, 1 redirected to the file: nothing of ours leaks into the script.
    EXPECT_EQ(lines.mid(1, lines.size() - 2), (QStringList{"0", "1", "2"}));
    // A bare name is refused, as is a path to nothing.
    EXPECT_FALSE(DesktopRelaunch::spawnDetached("sh", {}, {}));
    EXPECT_FALSE(DesktopRelaunch::spawnDetached("/nonexistent/sh", {}, {}));
}

} // namespace
} // namespace ombrix
