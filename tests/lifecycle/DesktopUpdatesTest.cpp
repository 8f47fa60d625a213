/*
 * Drives the desktop update controller with fake blocking operations and hooks that all read and
 * write one shared World, and with a manual clock that fires its timers on demand. make() wires
 * each fake to the World and records every row state the controller reports into shown, while
 * SetUp routes log lines into logged. A check starts either as an asked check through check(true)
 * or from the timers armed by start(); settled() then waits until the controller is no longer busy
 * and drains queued events so the row and notices reflect the answer. The tests cover what each
 * answer shows and tells, deferred installs, first-start tidying, language-dependent titles and
 * answers that outlive the controller.
 */
#include "lifecycle/DesktopUpdates.h"

#include "platform/SystemLog.h"
#include "support/ManualAccountsClock.h"
#include "support/TestSupport.h"

#include <QMutex>
#include <QMutexLocker>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace ombrix {
namespace {

using Case = UpdateRowState::Case;

// The server, the installed copy and the user: what each blocking operation answers, and what was asked of them.
struct World {
    // Taken by the operation fakes around the fields they read or write, since they run on the
    // worker; the test takes it too before reading ran.
    QMutex lock;
    // What latest() answers: nullopt stands for a server that cannot be reached, and the default
    // 1.4.0 is newer than the running 1.2.
    std::optional<QString> latest = QStringLiteral("1.4.0");
    // What canReplace() answers for the bundle; false gives the development-build row and no
    // install is attempted.
    bool replaceable = true;
    // What install() returns: nullopt is success, while a text makes the install fail and is
    // logged as "ombrix update: " followed by it.
    std::optional<QString> failure;
    // Atomic because the worker increments these while the test polls them in spinUntil.
    std::atomic<int> latestCalls = 0;
    std::atomic<int> installs = 0;
    // The worker's operations in the order they ran, and the bundle whose leftovers were taken away.
    QStringList ran;
    QString tidied;
    QString installedVersion;
    // What isOn() answers: with it off a timer check only offers the newer version, though an
    // asked check still installs.
    bool on = true;
    bool french = false;
    // What the canInstall hook answers; false makes a timer-driven install wait and retry, while
    // an asked install goes ahead regardless.
    bool canInstall = true;
    // What the restart hook returns; false keeps the row on "Update installed. Quit and reopen
    // Ombrix." and tells the user with an error notice.
    bool restarts = true;
    int restartCalls = 0;
    // Each notice as its text and its error flag.
    QList<std::pair<QString, bool>> notices;
};

class Updates : public ::testing::Test {
protected:
    void SetUp() override {
        // Collects each SystemLog line so tests can check exactly which failures were logged;
        // TearDown clears the sink so no later test writes into this fixture.
        SystemLog::setSink([this](const QString& line) { logged.append(line); });
    }
    void TearDown() override { SystemLog::setSink({}); }

    // Each fake that needs the World captures its shared_ptr by value, so answers that arrive
    // after the controller is destroyed still land in live memory.
    std::unique_ptr<DesktopUpdates> make() {
        DesktopUpdates::Hooks hooks;
        hooks.french = [w = world] { return w->french; };
        hooks.notify = [w = world](const AccountsNotice& notice) { w->notices.append({notice.text, notice.error}); };
        hooks.restart = [w = world] {
            ++w->restartCalls;
            return w->restarts;
        };
        hooks.canInstall = [w = world] { return w->canInstall; };
        DesktopUpdates::Operations operations;
        operations.latest = [w = world] {
            ++w->latestCalls;
            QMutexLocker locked(&w->lock);
            w->ran << "latest";
            return w->latest;
        };
        operations.tidy = [w = world](const QString& bundle) {
            QMutexLocker locked(&w->lock);
            w->ran << "tidy";
            w->tidied = bundle;
        };
        operations.canReplace = [w = world](const QString& bundle) {
            EXPECT_EQ(bundle, "/opt/Ombrix");
            QMutexLocker locked(&w->lock);
            return w->replaceable;
        };
        operations.install = [w = world](const QString& version, const QString& bundle) {
            EXPECT_EQ(bundle, "/opt/Ombrix");
            ++w->installs;
            QMutexLocker locked(&w->lock);
            w->installedVersion = version;
            return w->failure;
        };
        // The running version all answers compare against: "1.2.0" and "1.2" count as up to date,
        // "1.4.0" and "1.5" as newer.
        operations.running = [] { return QStringLiteral("1.2"); };
        // The bundle path that canReplace and install check they are called with.
        operations.bundle = [] { return QStringLiteral("/opt/Ombrix"); };
        operations.isOn = [w = world] { return w->on; };
        auto updates = std::make_unique<DesktopUpdates>(std::move(hooks), std::move(operations), clock);
        // Reads the new state through the raw pointer, so shown holds each reported state in
        // order, including busy rows that pass before the test looks.
        updates->setChanged([this, raw = updates.get()] { shown.append(raw->state()); });
        return updates;
    }

    // The spin waits for the worker's answer; the drain then delivers events queued for this
    // thread so state and notices are final. The ASSERT here only leaves this helper.
    static void settled(DesktopUpdates& updates) {
        ASSERT_TRUE(test::spinUntil([&] { return !updates.busy(); }));
        test::drainEvents();
    }

    std::shared_ptr<World> world = std::make_shared<World>();
    std::shared_ptr<test::ManualAccountsClock> clock = std::make_shared<test::ManualAccountsClock>();
    QList<UpdateRowState> shown;
    QStringList logged;
};

// Each row of the table is one asked check on a fresh controller: the answers the world gives, the
// row it settles on, whether the notice is an error, and what available() reports afterwards.
TEST_F(Updates, AskedChecksSettleWithTheirAnswerInTheRowAndANotice) {
    const struct {
        const char* name;
        std::optional<QString> latest;
        bool replaceable;
        std::optional<QString> failure;
        bool restarts;
        UpdateRowState row;
        bool error;
        std::optional<QString> available;
    } cases[] = {
        {"unreachable",
         std::nullopt,
         true,
         {},
         true,
         UpdateRowState::said("Can't check for updates now"),
         true,
         std::nullopt},
        {"up to date", "1.2.0", true, {}, true, UpdateRowState::done("Ombrix 1.2 is up to date"), false, std::nullopt},
        {"development build",
         "1.4.0",
         false,
         {},
         true,
         UpdateRowState::said("Install the signed app to receive updates"),
         false,
         "1.4.0"},
        {"failed install", "1.4.0", true, "signature", true,
         UpdateRowState::said("The update did not install. Try again."), true, "1.4.0"},
        {"no restart",
         "1.4.0",
         true,
         {},
         false,
         UpdateRowState::said("Update installed. Quit and reopen Ombrix."),
         true,
         "1.4.0"},
    };
    for (const auto& c : cases) {
        world->latest = c.latest;
        world->replaceable = c.replaceable;
        world->failure = c.failure;
        world->restarts = c.restarts;
        world->notices.clear();
        auto updates = make();
        // The row turns busy at once, before the worker has answered.
        updates->check(true);
        EXPECT_EQ(updates->state(), UpdateRowState::busyWith("Checking for Updates…")) << c.name;
        settled(*updates);
        EXPECT_EQ(updates->state(), c.row) << c.name;
        EXPECT_EQ(updates->available(), c.available) << c.name;
        ASSERT_EQ(world->notices.size(), 1) << c.name;
        // An asked check tells exactly once, with the row's title as its text.
        EXPECT_EQ(world->notices[0], std::pair(c.row.title, c.error)) << c.name;
    }
    // Only the failed install logs anything, and with its failure text.
    EXPECT_EQ(logged, QStringList{"ombrix update: signature"});
    // Two installs ran, for the "failed install" and "no restart" rows; the unreachable and
    // up-to-date answers never reach an install.
    EXPECT_EQ(world->installs, 2) << "the development build never downloads";
}

TEST_F(Updates, AnAskedInstallShowsItsVersionAndRestartsOnce) {
    world->on = false; // an asked check installs whatever the switch says
    // Neither the switch nor a key window holds back an install the user asked for.
    world->canInstall = false;
    auto updates = make();
    updates->check(true);
    // Waits on the restart hook rather than on busy(), since the row stays busy once a restart is
    // under way.
    ASSERT_TRUE(test::spinUntil([&] { return world->restartCalls == 1; }));
    EXPECT_EQ(world->installedVersion, "1.4.0");
    // shown still holds the busy row naming the version, though the controller has moved on since.
    EXPECT_TRUE(shown.contains(UpdateRowState::busyWith("Updating to Ombrix 1.4.0…")));
    // The application is quitting: the row stays busy and nothing is told.
    EXPECT_TRUE(updates->busy());
    EXPECT_TRUE(world->notices.isEmpty());
    updates->check(true);
    test::drainEvents();
    EXPECT_EQ(world->latestCalls, 1) << "a check while busy is dropped";
}

// start() arms a first check after kFirst and a periodic one every kPeriod; each timer check
// settles without a notice unless an install went in and the restart failed.
TEST_F(Updates, TimerChecksAreQuietExceptForANoRestart) {
    auto updates = make();
    updates->start();
    EXPECT_TRUE(updates->firstPending());
    EXPECT_TRUE(updates->periodPending());

    // Off: the newer version is only offered.
    world->on = false;
    clock->advance(DesktopUpdates::kFirst);
    settled(*updates);
    EXPECT_EQ(world->latestCalls, 1);
    EXPECT_EQ(updates->state(), UpdateRowState::offer("Update to Ombrix 1.4.0"));
    EXPECT_EQ(world->installs, 0);
    EXPECT_TRUE(world->notices.isEmpty());
    // The first timer has fired and is not pending again.
    EXPECT_FALSE(updates->firstPending());

    // Up to date on the six-hour check: the offer goes, nothing is told.
    world->latest = "1.2";
    clock->advance(DesktopUpdates::kPeriod);
    settled(*updates);
    EXPECT_EQ(world->latestCalls, 2);
    // An up-to-date answer on a timer puts the row back to the plain action and tells nobody.
    EXPECT_EQ(updates->state(), UpdateRowState::action("Check for Updates…"));
    EXPECT_TRUE(world->notices.isEmpty());

    // On, installed, but no restart: kept and told although nobody asked.
    world->latest = "1.4.0";
    world->on = true;
    world->restarts = false;
    clock->advance(DesktopUpdates::kPeriod);
    settled(*updates);
    EXPECT_EQ(world->installs, 1);
    EXPECT_EQ(updates->state(), UpdateRowState::said("Update installed. Quit and reopen Ombrix."));
    ASSERT_EQ(world->notices.size(), 1);
    // The notice is an error.
    EXPECT_TRUE(world->notices[0].second);

    // A failed timer install is logged but not shown.
    world->restarts = true;
    world->failure = "download";
    clock->advance(DesktopUpdates::kPeriod);
    settled(*updates);
    // The row falls back to offering the version and the notice count stays at one; the single
    // logged line shows the earlier steps logged nothing.
    EXPECT_EQ(updates->state(), UpdateRowState::offer("Update to Ombrix 1.4.0"));
    EXPECT_EQ(world->notices.size(), 1);
    EXPECT_EQ(logged, QStringList{"ombrix update: download"});
}

// With the switch on by default and canInstall false, a timer check that finds a newer version
// defers by arming the first timer for another kFirst, and checks again when it fires.
TEST_F(Updates, AKeyWindowDefersTheAutomaticInstallByAMinuteAndStopCancelsTheRetry) {
    world->canInstall = false;
    auto updates = make();
    updates->start();
    clock->advance(DesktopUpdates::kFirst);
    settled(*updates);
    EXPECT_EQ(world->installs, 0);
    EXPECT_EQ(updates->state(), UpdateRowState::offer("Update to Ombrix 1.4.0"));
    EXPECT_TRUE(updates->firstPending()) << "the retry waits on the first check's timer";

    // Still key a minute later: deferred again.
    clock->advance(DesktopUpdates::kFirst);
    settled(*updates);
    // The retry is a whole check again, so latest() is asked a second time.
    EXPECT_EQ(world->latestCalls, 2);
    EXPECT_EQ(world->installs, 0);

    // Once no window is key, the retry installs.
    world->canInstall = true;
    clock->advance(DesktopUpdates::kFirst);
    // The restart shows the install ran; the test waits for it because the worker is still going.
    ASSERT_TRUE(test::spinUntil([&] { return world->restartCalls == 1; }));
    EXPECT_EQ(world->installs, 1);
    EXPECT_TRUE(world->notices.isEmpty());

    // A deferral's retry is ended by stop.
    auto again = make();
    world->canInstall = false;
    again->start();
    clock->advance(DesktopUpdates::kFirst);
    settled(*again);
    ASSERT_TRUE(again->firstPending());
    const int calls = world->latestCalls;
    again->stop();
    EXPECT_FALSE(again->firstPending());
    EXPECT_FALSE(again->periodPending());
    // Twice the period passes with nothing armed, so latest() is not called again.
    clock->advance(DesktopUpdates::kPeriod * 2);
    test::drainEvents();
    EXPECT_EQ(world->latestCalls, calls);
}

// Starting twice tidies once, before the first latest() call, and tidy is given the running
// bundle.
TEST_F(Updates, TheFirstStartTakesAwayWhatInstallsLeftOnceAndAheadOfTheFirstCheck) {
    world->latest = "1.2";
    auto updates = make();
    updates->start();
    updates->start();
    clock->advance(DesktopUpdates::kFirst);
    settled(*updates);
    // Held because ran and tidied were written by the operation fakes.
    QMutexLocker locked(&world->lock);
    EXPECT_EQ(world->ran, (QStringList{"tidy", "latest"}));
    EXPECT_EQ(world->tidied, "/opt/Ombrix");
}

// titles() lists six titles computed when read: the first is the row's action or its current
// offer, and the third names the version being installed, using 10.10.10 while no version is
// known.
TEST_F(Updates, TitlesFollowTheLanguageAtEachRead) {
    auto updates = make();
    EXPECT_EQ(updates->titles(),
              (QStringList{"Check for Updates…", "Checking for Updates…", "Updating to Ombrix 10.10.10…",
                           "Ombrix 1.2 is up to date", "Install the signed app to receive updates",
                           "The update did not install. Try again."}));
    world->on = false;
    world->latest = std::nullopt;
    updates->check(true);
    settled(*updates);
    world->french = true;
    // The row was settled while English, yet reads in French: its title is rendered at each read
    // from the language hook.
    EXPECT_EQ(updates->state(), UpdateRowState::said("Vérification impossible pour le moment"));
    world->latest = "1.5";
    // A check not asked for, with the switch off, only offers 1.5.
    updates->check(false);
    settled(*updates);
    EXPECT_EQ(updates->state(), UpdateRowState::offer("Mettre à jour vers Ombrix 1.5"));
    EXPECT_EQ(updates->titles(), (QStringList{"Mettre à jour vers Ombrix 1.5", "Recherche de mises à jour…",
                                              "Mise à jour vers Ombrix 1.5…", "Ombrix 1.2 est à jour",
                                              "Installez la version signée pour les mises à jour",
                                              "La mise à jour n’a pas abouti. Réessayez."}));
    world->latest = "1.2";
    updates->check(true);
    EXPECT_EQ(updates->state(), UpdateRowState::busyWith("Recherche de mises à jour…"));
    settled(*updates);
    EXPECT_EQ(updates->state(), UpdateRowState::done("Ombrix 1.2 est à jour"));
    world->french = false;
    // Switching back changes the same settled row's title again.
    EXPECT_EQ(updates->state(), UpdateRowState::done("Ombrix 1.2 is up to date"));
}

// The controller is destroyed while its check is in flight; the worker still calls latest()
// through fakes that hold their own World, and the drain shows no notice comes of the late answer.
TEST_F(Updates, AnswersArriveNowhereOnceTheControllerIsGone) {
    auto updates = make();
    updates->check(true);
    updates.reset();
    // The worker still answers; nothing of the controller is touched.
    ASSERT_TRUE(test::spinUntil([&] { return world->latestCalls == 1; }));
    test::drainEvents();
    EXPECT_TRUE(world->notices.isEmpty());
}

} // namespace
} // namespace ombrix
