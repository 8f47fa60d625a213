/*
 * Checks AgentAdvice against the fixture page: which demand session a piece of advice pairs with,
 * the estimated gain it reports and how that gain is worded, and its title in both wordings. Each
 * table starts from the advice and demand read from fixturePage and changes one thing, so a
 * failing case points to the single rule that refused it. The last test covers
 * AccountDemandSessionView itself. This includes the recheck that canMove and canControl make
 * against the control that was first read.
 */
#include "accounts/records/AgentAdvice.h"
#include "RecordsTestSupport.h"
#include "accounts/records/AccountsPageState.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombrix {
namespace {

using test::fixturePage;
using test::kFixtureAt;
using test::kHour;
using test::kMinute;
using test::wording;

// The kind for which the fixture supplies both advice and a three-session demand list.
const QString kClaude = QStringLiteral("claude");

TEST(AgentAdvice, PairsWithTheFirstSessionItNamesWhenItCanBeCarriedOut) {
    const auto page = fixturePage();
    // Dereferenced without a check, because the fixture holds advice for this kind. A null here
    // would crash the test rather than fail it.
    const AgentAdvice move = *page.view.adviceFor(kClaude);
    const auto demand = page.view.demandFor(kClaude);
    // A move of the priority project is still offered.
    EXPECT_EQ(move.pairedSession(demand, page.priorityProject), 0);
    EXPECT_EQ(page.view.adviceFor(QStringLiteral("codex")), nullptr); // null entry
    EXPECT_EQ(page.view.adviceFor(QStringLiteral("nobody")), nullptr);
    EXPECT_EQ(page.view.adviceFor(QStringLiteral("gemini"))->pairedSession({}, {}), std::nullopt); // no demand

    // This interrupt keeps the move's control and session but drops the destination. That matches
    // how an interrupt differs from a move in the fixture.
    AgentAdvice interrupt = move;
    interrupt.verb = QStringLiteral("interrupt");
    interrupt.destination.reset();

    struct Case {
        const char* why;
        AgentAdvice advice;
        std::function<void(QList<AccountDemandSessionView>&)> change;
        std::optional<QString> priority;
        std::optional<qsizetype> expected;
    };
    // A no-op change keeps the fixture's demand list as it is.
    const auto same = [](QList<AccountDemandSessionView>&) {};
    // An interrupt pairs unless its session is the priority project or its control lacks the verb.
    // A move also needs a destination whose rowId is among the session's targets. In every case
    // the session must be running and launched by ombrix, and must carry the same control name and
    // holder. Only the first session naming the control is judged.
    const Case cases[] = {
        {"interrupt", interrupt, same, QStringLiteral("/elsewhere"), 0},
        {"interrupt of the priority project", interrupt, same, page.priorityProject, std::nullopt},
        {"interrupt the control does not accept", interrupt,
         [](auto& d) { d[0].control->verbs = {QStringLiteral("stop")}; }, std::nullopt, std::nullopt},
        {"move without destination",
         [&] {
             auto a = move;
             a.destination.reset();
             return a;
         }(),
         same, std::nullopt, std::nullopt},
        {"move to an account that is not a target",
         [&] {
             auto a = move;
             a.destination->rowId = QStringLiteral("codex-main");
             return a;
         }(),
         same, std::nullopt, std::nullopt},
        {"move whose session has no targets", move, [](auto& d) { d[0].targets.reset(); }, std::nullopt, std::nullopt},
        {"another verb",
         [&] {
             auto a = move;
             a.verb = QStringLiteral("pause");
             return a;
         }(),
         same, std::nullopt, std::nullopt},
        {"session not running", move, [](auto& d) { d[0].running = false; }, std::nullopt, std::nullopt},
        {"session launched elsewhere", move, [](auto& d) { d[0].launchedByOmbrix = false; }, std::nullopt,
         std::nullopt},
        {"no session carries the control", move, [](auto& d) { d[0].control->name = QStringLiteral("other"); },
         std::nullopt, std::nullopt},
        {"holder differs", move, [](auto& d) { d[0].control->holder = 8; }, std::nullopt, std::nullopt},
        {"only the first match counts", move,
         [](auto& d) {
             // The copy is taken before running is cleared. The appended session is therefore a
             // valid match, and it must still be ignored because an earlier one names the control.
             auto copy = d[0];
             d[0].running = false;
             d.append(copy);
         },
         std::nullopt, std::nullopt},
        {"a later session that matches", move, [](auto& d) { d.prepend(d[2]); }, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        // A fresh copy each time keeps one case's change out of the next.
        auto list = demand;
        c.change(list);
        EXPECT_EQ(c.advice.pairedSession(list, c.priority), c.expected) << c.why;
    }
}

TEST(AgentAdvice, GainLine) {
    const AgentAdvice base = *fixturePage().view.adviceFor(kClaude); // walls at +4 h and +6.5 h, headroom 0.8
    using Kind = AgentAdvice::Gain::Kind;
    struct Case {
        const char* why;
        std::function<void(AgentAdvice&)> change;
        double now;
        Kind kind;
        std::optional<QString> line;
        std::optional<QString> detail;
    };
    const auto same = [](AgentAdvice&) {};
    // Time gain is wallAfter minus wallBefore: 6.5 h minus 4 h gives 150 min. Nothing at all is
    // offered once the reading is 30 minutes old or dated after now. When the first wall is
    // already reached or no later wall follows, headroom is shown instead, from the destination's
    // remainingShare. Headroom is given only for a share above 0 and at most 1, and never for an
    // interrupt.
    const Case cases[] = {
        {"time gained", same, kFixtureAt, Kind::Time, "Estimated gain: 150 min", "+150 min"},
        {"29 minutes into the reading", same, kFixtureAt + 29 * kMinute, Kind::Time, "Estimated gain: 150 min",
         "+150 min"},
        {"old reading", same, kFixtureAt + 30 * kMinute, Kind::None, std::nullopt, std::nullopt},
        {"reading from the future", same, kFixtureAt - 1, Kind::None, std::nullopt, std::nullopt},
        {"limit already reached", [](auto& a) { a.wallBefore = kFixtureAt; }, kFixtureAt, Kind::Headroom,
         "80 % headroom at the destination", std::nullopt},
        {"no later limit afterwards", [](auto& a) { a.wallAfter = a.wallBefore; }, kFixtureAt, Kind::Headroom,
         "80 % headroom at the destination", std::nullopt},
        {"no limit afterwards", [](auto& a) { a.wallAfter.reset(); }, kFixtureAt, Kind::Headroom,
         "80 % headroom at the destination", std::nullopt},
        {"interrupt gains time too",
         [](auto& a) {
             a.verb = QStringLiteral("interrupt");
             a.destination.reset();
         },
         kFixtureAt, Kind::Time, "Estimated gain: 150 min", "+150 min"},
        {"interrupt has no headroom",
         [](auto& a) {
             // The destination stays in place here, so the refusal of headroom comes from the
             // interrupt verb, not from a missing destination.
             a.verb = QStringLiteral("interrupt");
             a.wallAfter.reset();
         },
         kFixtureAt, Kind::None, std::nullopt, std::nullopt},
        {"full headroom",
         [](auto& a) {
             a.wallBefore.reset();
             a.destination->remainingShare = 1;
         },
         kFixtureAt, Kind::Headroom, "100 % headroom at the destination", std::nullopt},
        {"no headroom",
         [](auto& a) {
             a.wallBefore.reset();
             a.destination->remainingShare = 0;
         },
         kFixtureAt, Kind::None, std::nullopt, std::nullopt},
        {"headroom above 1",
         [](auto& a) {
             a.wallBefore.reset();
             a.destination->remainingShare = 1.2;
         },
         kFixtureAt, Kind::None, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        AgentAdvice advice = base;
        c.change(advice);
        // gain picks the kind. gainLine and gainDetail word the same choice, and only a time gain
        // has a detail.
        EXPECT_EQ(advice.gain(kFixtureAt, c.now).kind, c.kind) << c.why;
        EXPECT_EQ(advice.gainLine(kFixtureAt, c.now, wording(false)), c.line) << c.why;
        EXPECT_EQ(advice.gainDetail(kFixtureAt, c.now, wording(false)), c.detail) << c.why;
    }
    // The wording flag changes the language. The 150 minutes computed from the walls stays the
    // same.
    EXPECT_EQ(base.gainLine(kFixtureAt, kFixtureAt, wording(true)), QStringLiteral("Gain estimé : 150 min"));
}

TEST(AgentAdvice, Wording) {
    const auto page = fixturePage();
    const AgentAdvice move = *page.view.adviceFor(kClaude);
    // The title names the session and the destination label, in the chosen language.
    EXPECT_EQ(move.title(wording(false)), "Move atlas to Personal");
    EXPECT_EQ(move.title(wording(true)), "Déplacer atlas vers Personal");
    EXPECT_TRUE(move.movesSession());
    const AgentAdvice interrupt = *page.view.adviceFor(QStringLiteral("gemini"));
    EXPECT_EQ(interrupt.title(wording(false)), "Interrupt the current turn in crawl");
    EXPECT_EQ(interrupt.title(wording(true)), "Interrompre le tour de crawl");
    EXPECT_FALSE(interrupt.movesSession());
    AgentAdvice masked = move;
    // With wording's second flag set, texts holding an @ are masked. Here both the session name
    // and the destination label come out masked in the title.
    masked.cwd = QStringLiteral("/work/ana@studio.example/");
    masked.destination->label = QStringLiteral("bo@studio.example");
    EXPECT_EQ(masked.title(wording(false, true)), "Move •••@••• to •••@•••");
}

TEST(AccountDemandSessionView, ReadingsAndTheRecheckBeforeActing) {
    const auto page = fixturePage();
    const auto demand = page.view.demandFor(kClaude);
    ASSERT_EQ(demand.size(), 3);
    // Only the first session is controllable. The other two fail on launch origin and on having no
    // control.
    EXPECT_TRUE(demand[0].controllable());
    EXPECT_FALSE(demand[1].controllable()); // launched elsewhere
    EXPECT_FALSE(demand[2].controllable()); // idle, no control
    EXPECT_EQ(demand[0].displayName(wording(false)), "atlas");
    EXPECT_EQ(demand[1].displayName(wording(false)), "Draft notes");
    EXPECT_TRUE(demand[0].isPriority(page.priorityProject));
    // isPriority needs a cwd to compare against, so a session without one is never the priority
    // project.
    EXPECT_FALSE(demand[1].isPriority(page.priorityProject)); // no cwd
    // targetList gives an empty list for this kind's first session, rather than failing.
    EXPECT_TRUE(page.view.demandFor(QStringLiteral("codex"))[0].targetList().isEmpty());
    // This kind has advice but no demand sessions, and an empty list comes back.
    EXPECT_TRUE(page.view.demandFor(QStringLiteral("gemini")).isEmpty());

    // The control as first read. canMove and canControl compare the session's current control
    // against this copy before anything is done.
    const AccountDemandControlView actedOn = *demand[0].control;
    // find looks a session up by key and returns a pointer into the given list. An unknown key
    // gives nullptr, which a caller must check before acting.
    const auto* current = AccountDemandSessionView::find(demand, QStringLiteral("claude:atlas"));
    ASSERT_EQ(current, &demand[0]);
    EXPECT_EQ(AccountDemandSessionView::find(demand, QStringLiteral("claude:gone")), nullptr);

    struct Case {
        const char* why;
        std::function<void(AccountDemandSessionView&)> change;
        bool move;
        bool interrupt;
    };
    // A changed verb order or row id counts as a different control, so both checks refuse. Losing
    // the control refuses both. Losing the first target stops only the move to it, while the
    // interrupt still passes.
    const Case cases[] = {
        {"unchanged", [](auto&) {}, true, true},
        {"verbs in another order",
         [](auto& s) {
             s.control->verbs = {QStringLiteral("stop"), QStringLiteral("interrupt")};
         },
         false, false},
        {"another handle", [](auto& s) { s.control->rowId = QStringLiteral("claude-old"); }, false, false},
        {"control gone", [](auto& s) { s.control.reset(); }, false, false},
        {"target gone", [](auto& s) { s.targets->removeFirst(); }, false, true},
    };
    for (const auto& c : cases) {
        AccountDemandSessionView session = demand[0];
        c.change(session);
        EXPECT_EQ(session.canMove(actedOn, QStringLiteral("claude-personal")), c.move) << c.why;
        EXPECT_EQ(session.canControl(actedOn, QStringLiteral("interrupt")), c.interrupt) << c.why;
    }
    // The control accepts stop as well as interrupt, but not pause. codex-main is not among this
    // session's targets, so a move there is refused.
    EXPECT_TRUE(demand[0].canControl(actedOn, QStringLiteral("stop")));
    EXPECT_FALSE(demand[0].canControl(actedOn, QStringLiteral("pause")));
    EXPECT_FALSE(demand[0].canMove(actedOn, QStringLiteral("codex-main")));
}

} // namespace
} // namespace ombrix
