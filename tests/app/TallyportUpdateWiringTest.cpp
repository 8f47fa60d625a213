#include "app/ui/TallyportDelegate.h"

#include "app/BrainProcess.h"
#include "platform/SystemLog.h"
#include "platform/ui/StatusItem.h"
#include "support/ManualAccountsClock.h"
#include "support/TestSupport.h"
#include "tower/TowerMenu.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// The delegate with a fake engine, a hand-moved clock, update operations that answer from here, a relaunch that
// only counts, and older copies handed in.
struct UpdateHarness {
    std::shared_ptr<test::ManualAccountsClock> clock = std::make_shared<test::ManualAccountsClock>();
    std::shared_ptr<std::atomic<int>> latestCalls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> installs = std::make_shared<std::atomic<int>>(0);
    std::optional<pid_t> relaunchAnswer = 4242;
    int relaunches = 0;
    QList<OldApp> copies;
    QStringList toasts;
    QList<int> exits;
    QStringList logged;
    std::unique_ptr<TallyportDelegate> delegate;

    UpdateHarness() {
        SystemLog::setSink([this](const QString& line) { logged << line; });
    }
    ~UpdateHarness() {
        if (delegate && delegate->brain().processIdentifier()) {
            delegate->requestQuit();
            test::spinUntil([&] { return !exits.isEmpty(); }, 10s);
        }
        delegate.reset();
        SystemLog::setSink({});
    }

    void launch() {
        TallyportDelegate::Desktop desktop;
        desktop.item = std::make_unique<StatusItem>(StatusItem::Detached{});
        QMap<QString, QString> environment;
        const auto system = QProcessEnvironment::systemEnvironment();
        for (const QString& name : system.keys())
            environment.insert(name, system.value(name));
        environment.insert("TALLYPORT_NODE", test::fixturePath("brain/fake-node"));
        environment.insert("SHELL", test::fixturePath("brain/quiet-shell"));
        environment.insert("FAKE_BRAIN", "quiet");
        desktop.brain.environment = environment;
        desktop.toast = [this](const Toast::Style& style, const QRectF&, std::function<void()>) {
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
        operations.latest = [calls = latestCalls] {
            ++*calls;
            return std::optional<QString>("9.9");
        };
        operations.canReplace = [](const QString&) { return true; };
        operations.install = [installs = installs](const QString&, const QString&) {
            ++*installs;
            return std::optional<QString>();
        };
        operations.running = [] { return QStringLiteral("1.0"); };
        operations.bundle = [] { return QStringLiteral("/opt/Ombrix"); };
        operations.isOn = [] { return false; };
        desktop.updates = operations;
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
    EXPECT_TRUE(updates->firstPending());
    EXPECT_TRUE(updates->periodPending());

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

    harness.delegate->applicationWillTerminate();
    EXPECT_FALSE(updates->firstPending());
    EXPECT_FALSE(updates->periodPending());
}

TEST(UpdateWiring, AnInstalledUpdateRelaunchesAndQuitsOrSaysItCouldNot) {
    for (const bool relaunches : {true, false}) {
        UpdateHarness harness;
        if (!relaunches)
            harness.relaunchAnswer = std::nullopt;
        harness.launch();
        ASSERT_TRUE(test::spinUntil([&] { return harness.started(); }));
        DesktopUpdates* updates = harness.delegate->updates();
        updates->check(true);
        ASSERT_TRUE(test::spinUntil([&] { return harness.relaunches == 1; }));
        EXPECT_EQ(*harness.installs, 1);
        if (relaunches) {
            EXPECT_TRUE(harness.delegate->terminating()) << "the shell's quit path";
            EXPECT_TRUE(test::spinUntil([&] { return !harness.exits.isEmpty(); }));
        } else {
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
    stubborn.start("/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"});
    ASSERT_TRUE(stubborn.waitForReadyRead(10000));
    UpdateHarness harness;
    const QString stuck = dir.path() + "/opt/Tallyport";
    harness.copies = {{stuck, {pid_t(stubborn.processId())}}};
    harness.launch();
    test::drainEvents();
    EXPECT_EQ(harness.delegate->towerMenu(), nullptr) << "the launch waits for the retirement";
    for (int poll = 0; poll < 50 && harness.delegate->towerMenu() == nullptr; ++poll) {
        harness.clock->advance(200ms);
        test::drainEvents();
    }
    ASSERT_NE(harness.delegate->towerMenu(), nullptr);
    EXPECT_TRUE(harness.logged.contains("ombrix: " + stuck + " stayed in place: still running"));
    EXPECT_EQ(harness.toasts, QStringList{"The old app couldn’t be moved to the Trash: " + stuck});
    ASSERT_TRUE(test::spinUntil([&] { return harness.started(); }));
    stubborn.kill();
    stubborn.waitForFinished();
}

} // namespace
} // namespace ombrix
