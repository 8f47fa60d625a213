/*
 * Tests the onboarding screenshot tool. It covers the fixed table of eleven shots, drawing each
 * shot into a folder in both schemes, and how the tool lends the accounts store a page state per
 * shot and then gives the saved one back. Rig wraps a real AccountsStore and, through
 * stateChanged, records what the store holds at each change, so the tests can compare that
 * sequence with what each shot should show. The renderer prints one "render" line per picture to
 * stdout; the tests capture it to check order and frame size.
 */
#include "tools/ui/OnboardingShots.h"
#include "accounts/records/AccountsPageState.h"
#include "accounts/service/AccountsStore.h"
#include "foundation/NativeFlowError.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// The order matters: the index tests below (at >= 5, at == 4, at >= 9) refer to positions in this
// list.
const QStringList kNames{"onboarding-hello",        "onboarding-ready",       "onboarding-ready-starting",
                         "onboarding-ready-failed", "onboarding-ready-empty", "onboarding-ready-done",
                         "onboarding-try",          "onboarding-try-hint",    "onboarding-try-seen",
                         "onboarding-done-burst",   "onboarding-done"};

// Loads the saved page state from the page-state.json fixture and reports a failure if it does not
// decode.
AccountsPageState pageState() {
    auto state = codec::decode<AccountsPageState>(test::readFixture(QStringLiteral("page-state.json")).toStdString());
    EXPECT_TRUE(state.has_value());
    return *state;
}

// What the store holds while each shot is drawn: its terminal command's state and how many account rows it lists.
struct Seen {
    QString cli;
    // Seen{}, with an empty cli and -1 rows, stands for a change that left the store with no state
    // at all.
    qsizetype rows = -1;
    bool operator==(const Seen&) const = default;
};

struct Rig {
    // A store on the system clock whose chime callback does nothing.
    AccountsStore store{AccountsClock::system(), [](Chime::Sound) {}};
    QList<Seen> seen;
    int changes = 0;
    QTemporaryDir folder;

    Rig() {
        // The slot runs on every stateChanged: it bumps the change count and appends what the
        // store now holds, with an empty cli string when the state has no command.
        QObject::connect(&store, &AccountsStore::stateChanged, &store, [this] {
            ++changes;
            const auto& state = store.state();
            seen << (state ? Seen{state->cli ? state->cli->state : QString(), state->view.rows.size()} : Seen{});
        });
    }
    QString file(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // Lists only files, oldest modification first, because of QDir::Time with QDir::Reversed.
    QStringList written() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Time | QDir::Reversed); }
};

TEST(OnboardingShots, TheTableOfElevenShots) {
    const QList<OnboardingShots::Shot> shots = OnboardingShots::shots();
    QStringList names;
    for (const auto& shot : shots)
        names << shot.name;
    EXPECT_EQ(names, kNames);
    for (qsizetype at = 0; at < shots.size(); ++at) {
        const auto& shot = shots[at];
        SCOPED_TRACE(shot.name.toStdString());
        // The installed-service and own-command flags switch on together from the sixth shot
        // (index 5) onward.
        EXPECT_EQ(shot.installedService, at >= 5);
        EXPECT_EQ(shot.ownCommand, at >= 5);
        EXPECT_EQ(shot.noAccounts, shot.name == "onboarding-ready-empty");
        EXPECT_EQ(shot.silent, shot.name == "onboarding-try-hint");
        EXPECT_EQ(shot.tried.has_value(), shot.name == "onboarding-try-seen");
        // Only the last two shots are frozen, at 0.35 and 10.0, as checked below.
        EXPECT_EQ(shot.frozen.has_value(), at >= 9);
    }
    EXPECT_EQ(shots[3].daemon,
              OnboardingModel::Daemon::failed(QStringLiteral("Bootstrap failed: 5: Input/output error")));
    EXPECT_EQ(shots[2].daemon.kind(), OnboardingModel::Daemon::Kind::starting);
    EXPECT_EQ(shots[5].daemon.kind(), OnboardingModel::Daemon::Kind::started);
    EXPECT_EQ(shots[8].tried, (OnboardingFrame::Tried{QStringLiteral("claude"), QStringLiteral("ombrix")}));
    EXPECT_EQ(shots[9].frozen, 0.35);
    EXPECT_EQ(shots[10].frozen, 10.0);
    // The missing and running service frames differ in every field.
    EXPECT_EQ(OnboardingShots::missingService(), (ServiceFrame{false, false, std::nullopt, true}));
    EXPECT_EQ(OnboardingShots::runningService(), (ServiceFrame{true, true, QStringLiteral("on"), false}));
}

TEST(OnboardingShots, DrawsElevenShotsAndGivesTheStoreBackItsPageState) {
    for (const bool dark : {false, true}) {
        Rig rig;
        ASSERT_TRUE(rig.folder.isValid());
        const AccountsPageState saved = pageState();
        ASSERT_TRUE(saved.cli);
        ASSERT_FALSE(saved.view.rows.isEmpty());
        // The store gets the fixture state, and seen is cleared, so only the changes made by
        // render are recorded.
        rig.store.setState(saved);
        rig.seen.clear();

        testing::internal::CaptureStdout();
        OnboardingShots::render(rig.store, rig.folder.path(), dark, 0ms);
        const QStringList printed =
            QString::fromStdString(testing::internal::GetCapturedStdout()).split('\n', Qt::SkipEmptyParts);

        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        ASSERT_EQ(printed.size(), kNames.size());
        for (qsizetype at = 0; at < kNames.size(); ++at) {
            const QString file = kNames[at] + suffix;
            // Each printed line names its file and a frame 460 points wide; the saved picture is
            // 920 pixels wide, twice that.
            EXPECT_TRUE(printed[at].startsWith(QStringLiteral("render %1 frame=460x").arg(file)))
                << printed[at].toStdString();
            const QImage image(rig.file(file));
            EXPECT_EQ(image.width(), 920) << file.toStdString();
            // Removing first is needed because QFile::copy will not overwrite an existing file.
            QFile::remove(test::outputPath(QStringLiteral("onboarding-shots/") + file));
            QFile::copy(rig.file(file), test::outputPath(QStringLiteral("onboarding-shots/") + file));
        }
        EXPECT_EQ(rig.store.state(), std::optional<AccountsPageState>(saved));

        // The first five shots show the command as missing and only the empty one loses its accounts; the shots
        // from the service's success on show the state file's own command; then the state comes back whole.
        const qsizetype rows = saved.view.rows.size();
        QList<Seen> expected;
        // For example, index 4 (onboarding-ready-empty) expects "absent" and 0 rows, while index 6
        // expects the saved command state and the fixture's full row count.
        for (qsizetype at = 0; at < kNames.size(); ++at)
            expected << Seen{at < 5 ? QStringLiteral("absent") : saved.cli->state, at == 4 ? 0 : rows};
        // A twelfth change is the restore after the last shot.
        expected << Seen{saved.cli->state, rows};
        EXPECT_EQ(rig.seen, expected);
    }
}

TEST(OnboardingShots, AFailedDrawingStopsTheShotsAndStillRestoresTheStore) {
    Rig rig;
    const AccountsPageState saved = pageState();
    rig.store.setState(saved);
    // A folder where the fifth picture should go: it cannot be written.
    ASSERT_TRUE(QDir(rig.folder.path()).mkdir(QStringLiteral("onboarding-ready-empty-light.png")));
    testing::internal::CaptureStdout();
    EXPECT_THROW(OnboardingShots::render(rig.store, rig.folder.path(), false, 0ms), NativeFlowError);
    // Ends the capture; the output itself is not needed.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rig.store.state(), std::optional<AccountsPageState>(saved));
    // Exactly the four pictures before the failing one were written, and no later ones.
    EXPECT_EQ(rig.written().size(), 4);
    for (qsizetype at = 0; at < 4; ++at)
        EXPECT_TRUE(QFile::exists(rig.file(kNames[at] + "-light.png"))) << at;
}

// With no page state, every shot is still drawn, but the store is never set or restored.
TEST(OnboardingShots, AStoreWithoutPageStateIsLeftAlone) {
    Rig rig;
    ASSERT_FALSE(rig.store.state());
    testing::internal::CaptureStdout();
    OnboardingShots::render(rig.store, rig.folder.path(), true, 0ms);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rig.written().size(), kNames.size());
    // Zero changes means stateChanged never fired during the run.
    EXPECT_EQ(rig.changes, 0);
    EXPECT_FALSE(rig.store.state());
}

} // namespace
} // namespace ombrix
