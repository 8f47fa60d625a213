/*
 * Tests finding older copies of the app that carry the same bundle identifier and retiring them.
 * found() looks only when the running copy sits directly in one of the roots, lists the other
 * copies there whose identifier matches, and attaches each running instance whose resolved path is
 * that copy. retire() is a coroutine that ends each copy's instances, polls them on the clock for
 * up to ten seconds, then moves the copy into a freedesktop trash, returning one failure per copy
 * it could not remove.
 */
#include "lifecycle/OldAppRetirement.h"

#include "UpdateTestKit.h"
#include "support/ManualAccountsClock.h"
#include "support/TestSupport.h"
#include "support/TmpfsMount.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace ombrix {
namespace {

// The identifier this build is made with, which older copies must share to be found.
const QString kId = QStringLiteral(OMBRIX_BUNDLE_IDENTIFIER);

using Failures = std::optional<QList<OldAppRetirement::Failure>>;

// Runs retire() and stores its answer in *into, which stays empty until the coroutine finishes;
// callers poll it while advancing the clock.
QCoro::Task<> retireInto(Failures* into, QList<OldApp> apps, std::shared_ptr<AccountsClock> clock) {
    *into = co_await OldAppRetirement::retire(std::move(apps), std::move(clock));
}

// A made-up machine: two roots under a temporary folder, and identifiers looked up from a table.
class Retirement : public ::testing::Test {
protected:
    // Builds a running copy at opt/Ombrix, an empty local root, and a Tallyport copy in each root
    // whose identifier lookup gives kId.
    void SetUp() override {
        opt = dir.path() + "/opt";
        local = dir.path() + "/home/.local/opt";
        QDir().mkpath(opt + "/Ombrix");
        QDir().mkpath(local);
        QDir().mkpath(opt + "/Tallyport");
        QDir().mkpath(local + "/Tallyport");
        ids[opt + "/Tallyport"] = kId;
        ids[local + "/Tallyport"] = kId;
    }
    // Wraps found() with the fixture's table as the identifier lookup; a bundle not in the table
    // reads as unreadable.
    QList<OldApp> find(const QString& own, const QList<OldAppRetirement::Running>& running = {}) const {
        return OldAppRetirement::found(own, kId, {opt, local}, running,
                                       [this](const QString& bundle) -> std::optional<QString> {
                                           if (ids.contains(bundle))
                                               return ids.value(bundle);
                                           return std::nullopt;
                                       });
    }

    QTemporaryDir dir;
    QString opt;
    QString local;
    QMap<QString, QString> ids;
};

TEST_F(Retirement, FindsCopiesBesideARunningCopyInARootOnly) {
    const QList<OldApp> both{{opt + "/Tallyport", {}}, {local + "/Tallyport", {}}};
    EXPECT_EQ(find(opt + "/Ombrix"), both) << "both roots, /opt first";
    EXPECT_EQ(find(opt + "/./Ombrix/"), both) << "paths are cleaned";

    QDir().mkpath(dir.path() + "/elsewhere/deeper/Ombrix");
    QDir().mkpath(opt + "/sub/Ombrix");
    // None of these running locations finds anything: a Tallyport copy in a root, a copy two
    // levels under an unrelated folder, and one a level deeper inside /opt.
    for (const QString& own : {opt + "/Tallyport", dir.path() + "/elsewhere/deeper/Ombrix", opt + "/sub/Ombrix"})
        EXPECT_EQ(find(own), QList<OldApp>{}) << own.toStdString();

    // A running copy reached through a link into a root lies in that root.
    const QString link = dir.path() + "/link";
    ASSERT_TRUE(QFile::link(opt + "/Ombrix", link));
    // The link resolves to opt/Ombrix, so both copies are found.
    EXPECT_EQ(find(link), both);
}

TEST_F(Retirement, CopiesOfAnotherIdentifierOrUnreadableAreLeftAlone) {
    ids[opt + "/Tallyport"] = "app.elsewhere.desktop";
    ids.remove(local + "/Tallyport");
    // One copy with another identifier and one whose lookup fails: neither is listed.
    EXPECT_EQ(find(opt + "/Ombrix"), QList<OldApp>{});
    // The real lookup reads share/ombrix/Info.json.
    test::makeBundle(opt, {"0.9", kId, std::nullopt, {}}, "Tallyport");
    EXPECT_EQ(OldAppRetirement::identifier(opt + "/Tallyport"), kId);
    // The local copy has no Info.json, so it has no identifier.
    EXPECT_EQ(OldAppRetirement::identifier(local + "/Tallyport"), std::nullopt);
    // The roots are /opt and .local/opt under the given home.
    EXPECT_EQ(OldAppRetirement::roots("/home/x"), (QStringList{"/opt", "/home/x/.local/opt"}));
}

TEST_F(Retirement, InstancesAreMatchedToTheirCopyByResolvedPath) {
    const QList<OldAppRetirement::Running> running{
        {11, opt + "/Tallyport"}, {12, std::nullopt}, {13, opt + "/Ombrix"}, {14, local + "/../opt/Tallyport"}};
    EXPECT_EQ(find(opt + "/Ombrix", running),
              (QList<OldApp>{{opt + "/Tallyport", {11}}, {local + "/Tallyport", {14}}}));
}

TEST_F(Retirement, QuitsWaitsAndTrashesEachCopyInTurn) {
    // The data folder does not exist yet: the trash is made there, not in the working folder.
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
    auto clock = std::make_shared<test::ManualAccountsClock>();
    QProcess stubborn;
    // This shell ignores SIGTERM and prints only once its trap is in place, so reading its output
    // shows it cannot be ended politely.
    stubborn.start("/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"});
    QProcess polite;
    // exec makes the sleep itself the process, so SIGTERM ends it and QProcess reports a crash
    // exit.
    polite.start("/bin/sh", {"-c", "exec sleep 60"});
    ASSERT_TRUE(stubborn.waitForReadyRead(10000) && polite.waitForStarted()) << "the trap is set";
    const QString stuck = opt + "/Tallyport";
    const QString freed = local + "/Tallyport";

    Failures failures;
    retireInto(&failures, {{stuck, {pid_t(stubborn.processId())}}, {freed, {pid_t(polite.processId())}}}, clock);
    // The stubborn copy is waited for ten seconds of the clock, polled every 200 ms.
    for (int poll = 0; poll < 49; ++poll) {
        test::drainEvents();
        clock->advance(OldAppRetirement::kPoll);
    }
    EXPECT_FALSE(failures);
    // The fiftieth poll reaches ten seconds.
    clock->advance(OldAppRetirement::kPoll);
    // The polite one quits on SIGTERM; once its parent has reaped it, the copy goes.
    ASSERT_TRUE(test::spinUntil([&] {
        clock->advance(OldAppRetirement::kPoll);
        return failures.has_value();
    }));
    ASSERT_EQ(failures->size(), 1);
    EXPECT_EQ((*failures)[0].bundle, stuck);
    EXPECT_EQ((*failures)[0].reason, "still running");
    // The stuck copy stays, the freed one is gone, and its trash entry is a folder under files
    // with a matching .trashinfo.
    EXPECT_TRUE(QFile::exists(stuck));
    EXPECT_FALSE(QFile::exists(freed));
    EXPECT_TRUE(QFileInfo(dir.path() + "/data/Trash/files/Tallyport").isDir());
    EXPECT_TRUE(QFile::exists(dir.path() + "/data/Trash/info/Tallyport.trashinfo"));
    EXPECT_EQ(polite.exitStatus(), QProcess::CrashExit);
    // Killed here, as it ignores SIGTERM.
    stubborn.kill();
    stubborn.waitForFinished();
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(Retirement, ACopyWithNoInstanceGoesAtOnceAndARefusedTrashIsReported) {
    auto clock = std::make_shared<test::ManualAccountsClock>();
    Failures failures;
    const QString missing = dir.path() + "/nowhere/Tallyport";
    // A path that does not exist and no instances: the answer is ready as retireInto returns,
    // without any clock advance.
    retireInto(&failures, {{missing, {}}}, clock);
    ASSERT_TRUE(failures) << "no waiting without instances";
    ASSERT_EQ(failures->size(), 1);
    EXPECT_EQ((*failures)[0].bundle, missing);
    EXPECT_FALSE((*failures)[0].reason.isEmpty());
}

TEST_F(Retirement, ACopyOnAnotherFileSystemGoesToItsOwnTrash) {
    // The home folder on one file system and /opt on another, as on most machines with a partition for each.
    const test::TmpfsMount optDisk;
    // A tmpfs mount that could not be made skips the test locally but fails it on CI.
    if (!optDisk.mounted()) {
        if (test::onCi())
            FAIL() << optDisk.why().toStdString();
        GTEST_SKIP() << optDisk.why().toStdString();
    }
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
    const QString copy = optDisk.path() + "/Tallyport";
    QDir().mkpath(copy + "/bin");
    auto clock = std::make_shared<test::ManualAccountsClock>();
    Failures failures;
    retireInto(&failures, {{copy, {}}}, clock);
    ASSERT_TRUE(test::spinUntil([&] { return failures.has_value(); }));
    EXPECT_TRUE(failures->isEmpty()) << (failures->isEmpty() ? "" : failures->first().reason.toStdString());
    EXPECT_FALSE(QFile::exists(copy));
    // The trash on the mount itself, named .Trash- followed by the user id, rather than the one
    // under XDG_DATA_HOME.
    const QString volume = optDisk.path() + "/.Trash-" + QString::number(::getuid());
    EXPECT_TRUE(QFileInfo(volume + "/files/Tallyport/bin").isDir());
    EXPECT_TRUE(QFile::exists(volume + "/info/Tallyport.trashinfo"));
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace ombrix
