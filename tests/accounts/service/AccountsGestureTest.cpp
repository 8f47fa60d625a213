/*
 * Tests the advice side of AccountsPresentation: when a gesture is offered for an agent kind, what
 * a move gesture targets, and how advice titles, gain estimates and an account's status caption
 * are worded in English and French. In the fixture, the claude advice yields a gesture on session
 * claude:atlas whose move goes to claude-personal. Each case changes one thing through a lambda
 * and compares the result. The wording follows state->locale rather than the locale given to
 * AccountsPresentation, as the swapped locales in the title test show.
 */
#include "accounts/service/AccountsPresentation.h"

#include "accounts/records/RecordsTestSupport.h"
#include "design/NativeFormat.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>

namespace ombrix {
namespace {

using test::fixturePage;
using test::kFixtureAt;
using test::kHour;
using test::kMinute;

// Both helpers dereference directly and rely on the fixture holding a claude entry in adviceByKind
// and in demandByKind.
AgentAdvice& claudeAdvice(AccountsPageState& page) { return *(*page.view.adviceByKind)["claude"]; }
QList<AccountDemandSessionView>& claudeDemand(AccountsPageState& page) { return (*page.view.demandByKind)["claude"]; }

// The fixture's priority project is the advice's own folder, which no interruption is suggested for.
void makeInterrupt(AccountsPageState& page) {
    // Clearing the priority project and the destination turns the fixture's move into an interrupt
    // that the gesture accepts without either.
    page.priorityProject.reset();
    claudeAdvice(page).verb = "interrupt";
    claudeAdvice(page).destination.reset();
}

// A gesture is offered only under these conditions. An advice entry must exist for the kind. The
// first demand session holding the control must be running, launched by ombrix, and have targets.
// Then either a move's destination is among those targets, or an interrupt is among the control's
// verbs and its folder is not the priority project. Any other verb gives none.
TEST(AccountsGesture, IsOfferedOnlyWhileTheAdviceCanBeCarriedOut) {
    const struct {
        const char* name;
        QString kind;
        std::function<void(AccountsPageState&)> change;
        std::optional<QString> sessionKey; // the gesture's session; none: no gesture
    } rows[] = {
        {"a move to a listed target", "claude", [](auto&) {}, "claude:atlas"},
        {"a null advice entry", "codex", [](auto&) {}, std::nullopt},
        {"no advice map", "claude", [](auto& p) { p.view.adviceByKind.reset(); }, std::nullopt},
        {"no session holds the control", "gemini", [](auto&) {}, std::nullopt},
        {"a move for the priority project", "claude", [](auto& p) { p.priorityProject = claudeAdvice(p).cwd; },
         "claude:atlas"},
        {"an interrupt for the priority project", "claude",
         [](auto& p) {
             makeInterrupt(p);
             p.priorityProject = claudeAdvice(p).cwd;
         },
         std::nullopt},
        {"an interrupt the control accepts", "claude", makeInterrupt, "claude:atlas"},
        {"an interrupt the control lacks", "claude",
         [](auto& p) {
             makeInterrupt(p);
             // Leaving only stop removes interrupt from the verbs the control accepts.
             claudeDemand(p)[0].control->verbs = {"stop"};
         },
         std::nullopt},
        {"only the first session with the control counts", "claude",
         [](auto& p) {
             // The copy keeps the control but is not running. Prepended, it becomes the first
             // session with the control and hides the running one.
             auto idle = claudeDemand(p)[0];
             idle.key = "claude:first";
             idle.running = false;
             claudeDemand(p).prepend(idle);
         },
         std::nullopt},
        {"a session not launched by this product", "claude",
         [](auto& p) { claudeDemand(p)[0].launchedByOmbrix = false; }, std::nullopt},
        {"a destination outside the targets", "claude",
         [](auto& p) { claudeAdvice(p).destination->rowId = "claude-team"; }, std::nullopt},
        {"a session without targets", "claude", [](auto& p) { claudeDemand(p)[0].targets.reset(); }, std::nullopt},
        {"a move without destination", "claude", [](auto& p) { claudeAdvice(p).destination.reset(); }, std::nullopt},
        {"another verb", "claude", [](auto& p) { claudeAdvice(p).verb = "stop"; }, std::nullopt},
    };
    for (const auto& row : rows) {
        std::optional<AccountsPageState> state = fixturePage();
        row.change(*state);
        const auto gesture = AccountsPresentation(state, "en_US").gesture(row.kind);
        ASSERT_EQ(gesture.has_value(), row.sessionKey.has_value()) << row.name;
        if (gesture) {
            EXPECT_EQ(gesture->session.key, *row.sessionKey) << row.name;
            // The gesture carries the kind's advice unchanged.
            EXPECT_EQ(gesture->advice, *state->view.adviceFor(row.kind)) << row.name;
        }
    }
}

// moveTo gives the destination row id only for the move verb with a destination set.
TEST(AccountsGesture, CarriesOutAMoveOnlyWithADestination) {
    std::optional<AccountsPageState> state = fixturePage();
    auto gesture = AccountsPresentation(state, "en_US").gesture("claude");
    ASSERT_TRUE(gesture);
    EXPECT_EQ(gesture->moveTo(), "claude-personal");
    gesture->advice.verb = "interrupt";
    EXPECT_FALSE(gesture->moveTo());
    gesture->advice.verb = "move";
    gesture->advice.destination.reset();
    EXPECT_FALSE(gesture->moveTo());
}

TEST(AccountsGesture, WordsTheAdvice) {
    std::optional<AccountsPageState> state = fixturePage();
    state->emailsHidden = true;
    AgentAdvice move = claudeAdvice(*state);
    // The project name in the title is the last folder of cwd, even with a trailing slash.
    move.cwd = "/home/ana/src/atlas/";
    // Because emailsHidden is set, an email-like label is masked in the title.
    move.destination->label = "ana@studio.example";
    AgentAdvice bare = move;
    bare.destination.reset();
    AgentAdvice interrupt = move;
    interrupt.verb = "interrupt";
    const struct {
        const AgentAdvice* advice;
        QString english;
        QString french;
    } rows[] = {
        {&move, "Move atlas to an••••@••••.example", "Déplacer atlas vers an••••@••••.example"},
        {&bare, "Move atlas to ", "Déplacer atlas vers "},
        {&interrupt, "Interrupt the current turn in atlas", "Interrompre le tour de atlas"},
    };
    // In each pair the constructor's locale is the opposite of state->locale, so a match shows
    // that the title follows the state.
    for (const auto& row : rows) {
        state->locale = "en";
        EXPECT_EQ(AccountsPresentation(state, "fr_FR").title(*row.advice), row.english);
        state->locale = "fr_FR";
        EXPECT_EQ(AccountsPresentation(state, "en_US").title(*row.advice), row.french);
    }
}

// A gain is told only for a glance that is recent: one dated after now, or 31 minutes old, gives
// nothing. The wall span is used when wallBefore is still ahead and before wallAfter. Otherwise a
// move falls back to the destination's remaining share as headroom, while an interrupt gives
// nothing; a share of 0 or above 1 also gives nothing.
TEST(AccountsGesture, TellsWhatTheAdviceGainsWhileTheGlanceIsRecent) {
    const double at = kFixtureAt;
    const double now = at + 10 * kMinute;
    const struct {
        const char* name;
        double now;
        std::function<void(AgentAdvice&)> change;
        std::optional<QString> english;
        std::optional<QString> french;
    } rows[] = {
        {"time gained by a move", now,
         [&](auto& a) {
             // The walls are 90 minutes apart, shown as 1 h 30.
             a.wallBefore = now + kHour;
             a.wallAfter = now + kHour + 90 * kMinute;
         },
         "Estimated gain: 1 h 30", "Gain estimé : 1 h 30"},
        {"time gained by an interrupt", now,
         [&](auto& a) {
             a.verb = "interrupt";
             // A span of 20 minutes, under an hour, is shown in minutes only.
             a.wallBefore = now + 1;
             a.wallAfter = now + 1 + 20 * kMinute;
         },
         "Estimated gain: 20 min", "Gain estimé : 20 min"},
        {"a passed wall falls back to the headroom", now,
         [&](auto& a) {
             a.wallBefore = now - 1;
             a.wallAfter = now + kHour;
         },
         "80% headroom at the destination", "80\u00A0% de marge à destination"},
        {"a passed wall on an interrupt", now,
         [&](auto& a) {
             a.verb = "interrupt";
             a.wallBefore = now - 1;
         },
         std::nullopt, std::nullopt},
        {"walls in the wrong order", now,
         [&](auto& a) {
             // A wallAfter earlier than wallBefore is no gain, so the headroom wording is used
             // instead.
             a.wallBefore = now + 2 * kHour;
             a.wallAfter = now + kHour;
         },
         "80% headroom at the destination", "80\u00A0% de marge à destination"},
        {"no headroom left", now, [](auto& a) { a.destination->remainingShare = 0; }, std::nullopt, std::nullopt},
        {"headroom above the whole", now, [](auto& a) { a.destination->remainingShare = 1.2; }, std::nullopt,
         std::nullopt},
        {"a glance 31 minutes old", at + 31 * kMinute, [](auto&) {}, std::nullopt, std::nullopt},
        {"a glance from the future", at - 1, [](auto&) {}, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        std::optional<AccountsPageState> state = fixturePage();
        state->view.at = at;
        AgentAdvice advice = claudeAdvice(*state);
        // The fixture's walls are cleared, so only the rows that set them get a time gain.
        advice.wallBefore.reset();
        advice.wallAfter.reset();
        row.change(advice);
        state->locale = "en_US";
        EXPECT_EQ(AccountsPresentation(state, "en_US").benefit(advice, row.now), row.english) << row.name;
        state->locale = "fr_FR";
        EXPECT_EQ(AccountsPresentation(state, "en_US").benefit(advice, row.now), row.french) << row.name;
    }
}

// Each row changes one field of base, whose binding points at counter c's week window, used at
// 0.3. Warming takes precedence over a failure. The other rows map sign-in state, refusals,
// staleness, the bound window's use and reset, and the number of working sessions to a caption.
TEST(AccountsGesture, CaptionsAnAccountsReadingState) {
    const double now = kFixtureAt;
    AccountView base;
    base.id = "a";
    base.kind = "claude";
    base.binding = AccountBindingView{"c", "week"};
    AccountCounterView counter;
    counter.id = "c";
    AccountWindowView window;
    window.name = "week";
    window.used = 0.3;
    counter.windows = {window};
    base.counters = {counter};
    // Sets the bound window's use and reset time; used 1 is the used-up case.
    auto withWindow = [](AccountView a, double used, std::optional<double> resetsAt) {
        a.counters[0].windows[0].used = used;
        a.counters[0].windows[0].resetsAt = resetsAt;
        return a;
    };
    // The expected time is built with the same formatter and now (in milliseconds) as the
    // reference, so the row does not depend on the real clock.
    const QString backIn = NativeFormat::time(now + kHour, "en_US", QDateTime::fromMSecsSinceEpoch(qint64(now)));
    const struct {
        const char* name;
        std::function<AccountView()> account;
        QString english;
        QString french;
    } rows[] = {
        {"warming wins over a failure",
         [&] {
             auto a = base;
             a.warming = true;
             a.failure = AccountFailureView{};
             return a;
         },
         "Reading", "Lecture en cours"},
        {"signed out",
         [&] {
             auto a = base;
             a.standing = "not-logged-in";
             return a;
         },
         "Sign-in needed", "Connexion nécessaire"},
        {"credential dead",
         [&] {
             auto a = base;
             a.refusal = "credential_dead";
             return a;
         },
         "Sign-in needed", "Connexion nécessaire"},
        {"no binary",
         [&] {
             auto a = base;
             a.refusal = "binary_missing";
             return a;
         },
         "Agent not installed", "Agent non installé"},
        {"another refusal",
         [&] {
             auto a = base;
             a.refusal = "rate";
             return a;
         },
         "Could not read", "Lecture impossible"},
        {"stale",
         [&] {
             auto a = base;
             a.stale = true;
             return a;
         },
         "Older reading", "Lecture ancienne"},
        {"used up, back later", [&] { return withWindow(base, 1, now + kHour); }, "Back: " + backIn, {}},
        {"at the wall, reset passed",
         [&] {
             // A reset an hour in the past gives Reset unknown, even with only half the window
             // used.
             auto a = withWindow(base, 0.5, now - kHour);
             a.standing = "wall";
             return a;
         },
         "Reset unknown", "Retour inconnu"},
        {"two sessions",
         [&] {
             auto a = base;
             a.working.resize(2);
             return a;
         },
         "2 sessions", "2 sessions"},
        {"one session",
         [&] {
             auto a = base;
             a.working.resize(1);
             return a;
         },
         "1 session", "1 session"},
        {"a bound window", [&] { return base; }, "Available", "Disponible"},
        {"no bound window",
         [&] {
             auto a = base;
             a.binding.reset();
             return a;
         },
         "Not measured", "Non mesuré"},
    };
    for (const auto& row : rows) {
        std::optional<AccountsPageState> state = fixturePage();
        state->locale = "en_US";
        EXPECT_EQ(AccountsPresentation(state, "en_US").status(row.account(), now), row.english) << row.name;
        // An empty French caption marks a row checked in English only.
        if (row.french.isEmpty())
            continue;
        state->locale = "fr_FR";
        EXPECT_EQ(AccountsPresentation(state, "en_US").status(row.account(), now), row.french) << row.name;
    }
}

} // namespace
} // namespace ombrix
