/*
 * Tests how the delegate wires desktop updates into launch, menu and quit. The update timers start
 * at launch and stop at termination, and the menu shows the automatic switch and the check row. An
 * installed update either relaunches and quits or says it could not. Older copies are retired
 * before the launch, with a toast when that fails. A SIGTERM stops the removal of a refused
 * release's work folder at its next entry. UpdateHarness builds the delegate with stubbed desktop
 * hooks, a hand-moved clock and counting update operations; each test launches it and spins until
 * the brain has a pid before driving the update controller.
 */
#include "app/ui/TallyportDelegate.h"

#include "app/BrainProcess.h"
#include "lifecycle/DesktopUpdate.h"
#include "lifecycle/UpdateTestKit.h"
#include "platform/QuitSignals.h"
#include "platform/SystemLog.h"
#include "platform/ui/StatusItem.h"
#include "support/ManualAccountsClock.h"
#include "support/TestSupport.h"
#include "support/ThreadSyscalls.h"
#include "tower/TowerMenu.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// The delegate with a fake engine, a hand-moved clock, update operations that answer from here, a relaunch that
// only counts, and older copies handed in.
struct UpdateHarness {
    // Shared with the delegate, so update timers fire only when a test calls advance.
    std::shared_ptr<test::ManualAccountsClock> clock = std::make_shared<test::ManualAccountsClock>();
    // Held through shared pointers that the operation lambdas capture by value, so the counts stay
    // readable from the harness while the delegate keeps copies of those lambdas.
    std::shared_ptr<std::atomic<int>> latestCalls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> installs = std::make_shared<std::atomic<int>>(0);
    // The pid that relaunch hands back; std::nullopt makes the relaunch fail.
    std::optional<pid_t> relaunchAnswer = 4242;
    int relaunches = 0;
    QList<OldApp> copies;
    // The update operations instead of the counting ones below.
    std::optional<DesktopUpdates::Operations> operations;
    // Toast captions, exit statuses and log lines, recorded in order so tests can assert on them.
    QStringList toasts;
    QList<int> exits;
    QStringList logged;
    std::unique_ptr<TallyportDelegate> delegate;

    UpdateHarness() {
        // The sink captures this, so the harness must stay where it was built for as long as the
        // sink is set.
        SystemLog::setSink([this](const QString& line) { logged << line; });
    }
    ~UpdateHarness() {
        // Quits only a brain that got a pid. The exit hook just records a status, so the wait ends
        // once one status is in or after 10s.
        if (delegate && delegate->brain().processIdentifier()) {
            delegate->requestQuit();
            test::spinUntil([&] { return !exits.isEmpty(); }, 10s);
        }
        // The delegate goes first, so log lines from its teardown still reach logged before the
        // sink is cleared.
        delegate.reset();
        SystemLog::setSink({});
    }

    void launch() {
        TallyportDelegate::Desktop desktop;
        desktop.item = std::make_unique<StatusItem>(StatusItem::Detached{});
        QMap<QString, QString> environment;
        // Starts from the whole system environment, then replaces three entries so the brain runs
        // the fake node with a quiet shell.
        const auto system = QProcessEnvironment::systemEnvironment();
        for (const QString& name : system.keys())
            environment.insert(name, system.value(name));
        environment.insert("TALLYPORT_NODE", test::fixturePath("brain/fake-node"));
        environment.insert("SHELL", test::fixturePath("brain/quiet-shell"));
        environment.insert("FAKE_BRAIN", "quiet");
        desktop.brain.environment = environment;
        desktop.toast = [this](const Toast::Style& style, const QRectF&, const ScreenAreas&, std::function<void()>) {
            toasts << style.caption;
        };
        desktop.dismissToast = [] {};
        desktop.play = [](Chime::Sound) {};
        desktop.notify = [](const NotificationFrame&) {};
        desktop.reducedMotion = [] { return false; };
        desktop.handlingKeyPress = [] { return false; };
        desktop.now = [] { return 1'765'000'000'000.0; };
        desktop.uptime = [] { return 1000.0; };
        desktop.clock = clock;
        desktop.exit = [this](int status) { exits << status; };

        DesktopUpdates::Operations operations;
        // Always reports 9.9 against a running 1.0, so every check finds an update.
        operations.latest = [calls = latestCalls] {
            ++*calls;
            return std::optional<QString>("9.9");
        };
        operations.canReplace = [](const QString&) { return true; };
        // An empty optional counts as a successful install: the relaunch test expects a relaunch
        // after this returns nothing.
        operations.install = [installs = installs](const QString&, const QString&) {
            ++*installs;
            return std::optional<QString>();
        };
        operations.running = [] { return QStringLiteral("1.0"); };
        operations.bundle = [] { return QStringLiteral("/opt/Ombrix"); };
        // Automatic updates stay off, so a timed check only offers the update.
        operations.isOn = [] { return false; };
        // When a test sets operations, the whole counting set is replaced and the counters stay at
        // zero.
        desktop.updates = this->operations.value_or(operations);
        desktop.relaunch = [this] {
            ++relaunches;
            return relaunchAnswer;
        };
        desktop.oldCopies = [this] { return copies; };
        delegate = std::make_unique<TallyportDelegate>(std::move(desktop));
        delegate->applicationDidFinishLaunching();
    }
    bool started() const { return delegate->brain().processIdentifier().has_value(); }
};

TEST(UpdateWiring, TheMenuShowsTheControllerWhoseTimersStartAtLaunchAndStopAtQuit) {
    UpdateHarness harness;
    harness.launch();
    ASSERT_TRUE(test::spinUntil([&] { return harness.started(); }));
    DesktopUpdates* updates = harness.delegate->updates();
    ASSERT_NE(updates, nullptr);
    // Both the first-check timer and the periodic timer are armed by the launch.
    EXPECT_TRUE(updates->firstPending());
    EXPECT_TRUE(updates->periodPending());

    // The menu's items are built when it is about to open, so this call comes before reading them.
    harness.delegate->towerMenu()->aboutToOpen();
    const auto& items = harness.delegate->towerMenu()->items();
    const bool hasSwitch = std::any_of(items.begin(), items.end(),
                                       [](const TowerMenuItem& item) { return item.title == "Automatic Updates"; });
    const bool hasRow = std::any_of(items.begin(), items.end(), [](const TowerMenuItem& item) {
        return item.type == TowerMenuItem::Type::update && item.title == "Check for Updates…";
    });
    EXPECT_TRUE(hasSwitch);
    EXPECT_TRUE(hasRow);
    harness.delegate->towerMenu()->closed();

    // A minute on, the first check runs; automatic updates are off, so the row only offers.
    harness.clock->advance(DesktopUpdates::kFirst);
    ASSERT_TRUE(test::spinUntil([&] { return !updates->busy() && updates->available(); }));
    EXPECT_EQ(*harness.latestCalls, 1);
    EXPECT_EQ(*harness.installs, 0);

    // Termination cancels both timers, so no check can run after the quit.
    harness.delegate->applicationWillTerminate();
    EXPECT_FALSE(updates->firstPending());
    EXPECT_FALSE(updates->periodPending());
}

TEST(UpdateWiring, AnInstalledUpdateRelaunchesAndQuitsOrSaysItCouldNot) {
    // Runs both outcomes, each with a fresh harness, because the relaunching case quits its
    // delegate.
    for (const bool relaunches : {true, false}) {
        UpdateHarness harness;
        if (!relaunches)
            harness.relaunchAnswer = std::nullopt;
        harness.launch();
        ASSERT_TRUE(test::spinUntil([&] { return harness.started(); }));
        DesktopUpdates* updates = harness.delegate->updates();
        // With automatic updates off, check(true) still installs, as installs reaching 1 shows.
        updates->check(true);
        ASSERT_TRUE(test::spinUntil([&] { return harness.relaunches == 1; }));
        EXPECT_EQ(*harness.installs, 1);
        if (relaunches) {
            EXPECT_TRUE(harness.delegate->terminating()) << "the shell's quit path";
            EXPECT_TRUE(test::spinUntil([&] { return !harness.exits.isEmpty(); }));
        } else {
            // Lets queued events run, so a quit that had been posted would show in terminating
            // before the check.
            test::drainEvents();
            EXPECT_FALSE(harness.delegate->terminating());
            EXPECT_TRUE(harness.logged.contains("ombrix: update relauncher could not start"));
            EXPECT_EQ(updates->state(), UpdateRowState::said("Update installed. Quit and reopen Ombrix."));
        }
    }
}

TEST(UpdateWiring, OlderCopiesAreRetiredBeforeTheLaunchAndAFailureIsTold) {
    QTemporaryDir dir;
    QProcess stubborn;
    // The shell ignores SIGTERM, prints once so the test knows the trap is set, then loops; the
    // retirement cannot stop it.
    stubborn.start("/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"});
    ASSERT_TRUE(stubborn.waitForReadyRead(10000));
    UpdateHarness harness;
    const QString stuck = dir.path() + "/opt/Tallyport";
    // One old copy at a path under the temporary dir, listed with the stubborn shell's pid.
    harness.copies = {{stuck, {pid_t(stubborn.processId())}}};
    harness.launch();
    test::drainEvents();
    EXPECT_EQ(harness.delegate->towerMenu(), nullptr) << "the launch waits for the retirement";
    // Retirement waits on the manual clock; up to 50 steps of 200ms give it 10s of clock time to
    // give up.
    for (int poll = 0; poll < 50 && harness.delegate->towerMenu() == nullptr; ++poll) {
        harness.clock->advance(200ms);
        test::drainEvents();
    }
    ASSERT_NE(harness.delegate->towerMenu(), nullptr);
    EXPECT_TRUE(harness.logged.contains("ombrix: " + stuck + " stayed in place: still running"));
    EXPECT_EQ(harness.toasts, QStringList{"The old app couldn’t be moved to the Trash: " + stuck});
    ASSERT_TRUE(test::spinUntil([&] { return harness.started(); }));
    // Kill rather than terminate, since TERM is trapped.
    stubborn.kill();
    stubborn.waitForFinished();
}


// A quit by signal while the work folder of a refused release is being removed ends the removal at its next entry,
// instead of having the program wait for it, up to its time limit, once its event loop is over: the program ends
// within moments, and the rest goes at the next start. The removal's first entry waits here until the quit is in.
TEST(UpdateWiring, AQuitSignalEndsTheRemovalOfARefusedReleasesWorkFolder) {
    ASSERT_TRUE(QFile::exists("/usr/bin/bsdtar")) << "libarchive-tools is needed";
    QTemporaryDir home;
    test::TestKey key;
    test::UpdateServer server;
    const QString opt = home.path() + "/opt";
    // The installed bundle is version 1.0, carrying the key's public text, so the 1.4.0 release
    // signed with that key is a newer one.
    const QString installed = test::makeBundle(opt, {"1.0", OMBRIX_BUNDLE_IDENTIFIER, key.publicText(), {}});
    // A genuine release of many files that ends in a device, which ends its unpacking once all else is in.
    constexpr int kFiles = 2000;
    const QByteArray archive =
        test::refusedAtItsEnd({"1.4.0", OMBRIX_BUNDLE_IDENTIFIER, key.publicText(), {}}, kFiles);
    server.put("/v1.4.0/Ombrix.zip", archive);
    server.put("/v1.4.0/Ombrix.zip.sig", key.sign(archive));

    // The prefix of every install work folder under opt.
    const QString work = opt + "/.ombrix-update-";
    std::mutex lock;
    std::condition_variable changed;
    bool removing = false;
    bool quitIn = false;
    int removed = 0;
    // The hook ignores calls that are not ours() and paths outside the work prefix. It counts the
    // rest, and the first one blocks until the quit is in. It returns 0 in every case.
    test::ThreadSyscalls syscalls([&](const test::ThreadSyscalls::Call& call) {
        if (!call.ours() || !call.pathAt(0, 1).startsWith(work))
            return 0;
        std::unique_lock held(lock);
        if (++removed == 1) {
            removing = true;
            changed.wait(held, [&] { return quitIn; });
        }
        return 0;
    });

    // The program's own operations, with the server and the copy of the test; the stop reaches the install's
    // removal as it does in the program.
    const auto stop = std::make_shared<DesktopUpdate::ToolStop>();
    DesktopUpdates::Operations operations;
    operations.latest = [] { return std::optional<QString>("1.4.0"); };
    operations.canReplace = &DesktopUpdate::canReplace;
    operations.install = [&, stop](const QString& version, const QString& bundle) -> std::optional<QString> {
        // The filter is set from within install, the call that does the removal; if it cannot be
        // set, the install reports "no filter".
        if (!syscalls.watch({{SYS_unlinkat}}))
            return QString("no filter");
        DesktopUpdate::Unpacking unpacking;
        unpacking.stop = stop.get();
        return DesktopUpdate::install(version, bundle, server.base(), &DesktopUpdate::output, unpacking);
    };
    operations.running = [] { return QStringLiteral("1.0"); };
    operations.bundle = [installed] { return installed; };
    operations.isOn = [] { return true; };
    // The shared ToolStop also reaches the unpacking, so a stop raised by the quit ends the
    // removal.
    operations.stop = [stop] { stop->stop(); };

    UpdateHarness harness;
    harness.operations = operations;
    harness.launch();
    ASSERT_TRUE(test::spinUntil([&] { return harness.started(); }));
    // QuitSignals turns SIGTERM into requested, which is wired to the delegate's quit.
    QuitSignals quitSignals;
    ASSERT_TRUE(quitSignals.installed());
    QObject::connect(&quitSignals, &QuitSignals::requested, harness.delegate.get(), &TallyportDelegate::requestQuit);
    DesktopUpdates* updates = harness.delegate->updates();
    updates->check(true);
    // Unpacking 2000 files can take long, hence the 60s limit for the first removal to block.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            const std::lock_guard held(lock);
            return removing;
        },
        60s))
        << "the removal did not begin";

    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    // The test waits for terminating before releasing the blocked removal, so the stop is already
    // raised when the removal moves on to its next entry.
    ASSERT_TRUE(test::spinUntil([&] { return harness.delegate->terminating(); }));
    {
        const std::lock_guard held(lock);
        quitIn = true;
    }
    changed.notify_all();
    // Both must hold: the exit status is recorded and the install has finished.
    EXPECT_TRUE(test::spinUntil([&] { return !harness.exits.isEmpty() && !updates->busy(); }));
    harness.delegate.reset();

    {
        const std::lock_guard held(lock);
        // Only the blocked entry went; the stop ended the removal before a second unlinkat.
        EXPECT_EQ(removed, 1) << "the removal went on after the quit";
    }
    EXPECT_TRUE(harness.logged.contains("ombrix update: unzip"));
    const QStringList left = QDir(opt).entryList({".ombrix-update-*"}, QDir::Dirs | QDir::Hidden);
    // Exactly one work folder is left, and it still holds all but at most one of the unpacked
    // files.
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(harness.logged.contains("ombrix update: the rest goes at the next start: " + opt + "/" + left.first()));
    EXPECT_GE(QDir(opt + "/" + left.first() + "/Ombrix/share/many").entryList(QDir::Files).size(), kFiles - 1);

    // The later start's cleanup removes the leftover, so only the installed bundle remains.
    DesktopUpdate::removeLeftovers(installed);
    EXPECT_EQ(QDir(opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Ombrix"});
}
} // namespace
} // namespace ombrix
