/*
 * Tests NativeFleetFlow against a StoreRig whose fake transport hands out queued replies in order,
 * each at once or after a delay that passAnswerTime advances. Each test builds a FleetRig. It
 * attaches a fixture page, routes the store to the fleet screen and makes the flow with a resume
 * maker. The fleet and session helpers build JSON replies, and mark with pathsSince compares only
 * the requests sent after a point. Every test queues its answers before the call that sends the
 * matching request, in the order the requests go out.
 */
#include "accounts/secondary/NativeFleetFlow.h"

#include "accounts/moves/NativeResumeRequest.h"
#include "accounts/service/AccountsStoreRig.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace ombrix {

namespace {

using namespace std::chrono_literals;
using test::sentBody;
using test::StoreRig;

// The list load and the two action endpoints, as they appear in the recorded request paths.
const QString kFleet = QStringLiteral("/api/accounts/fleet");
const QString kOpen = QStringLiteral("/api/accounts/fleet/open");
const QString kClose = QStringLiteral("/api/accounts/fleet/close");

// Returns on the first "pull" query key, true only for the exact value "1"; a request with no pull
// key counts as unpulled.
bool pulled(const AccountsTransportRequest& request) {
    for (const auto& [key, value] : request.query)
        if (key == QStringLiteral("pull"))
            return value == QStringLiteral("1");
    return false;
}

// The machine name fills both "machine" and the target, so session("studio", 3, "open") gives sid
// "s3", title "Task 3" and target "studio/s3". The here flag inserts "here":true before "kind".
QByteArray session(const char* machine, int number, const char* state, bool here = false) {
    return QStringLiteral(R"({"machine":"%1",%2"kind":"codex","sid":"s%3","title":"Task %3","lastActivityAt":0,)"
                          R"("state":"%4","target":"%1/s%3"})")
        .arg(QLatin1String(machine), here ? QStringLiteral(R"("here":true,)") : QString(), QString::number(number),
             QLatin1String(state))
        .toUtf8();
}

// A fleet reply: `machines` as JSON objects, and `count` sessions on "studio".
QByteArray fleet(bool isPulled, int count = 2) {
    // Every session is "open" and numbered from 0, so fleet(true, 2) holds s0 and s1 on the one
    // online machine "studio".
    QByteArrayList sessions;
    for (int i = 0; i < count; ++i)
        sessions << session("studio", i, "open");
    return R"({"machines":[{"name":"studio","status":"online"}],"sessions":[)" + sessions.join(',') + R"(],"pulled":)" +
           (isPulled ? "true" : "false") + "}";
}

// A failed decode records a non-fatal failure that shows the JSON, then returns a default view so
// the test can go on.
AccountsFleetSessionView sessionOf(const QByteArray& json) {
    auto decoded = codec::decode<AccountsFleetSessionView>(json.toStdString());
    EXPECT_TRUE(decoded.has_value()) << json.toStdString();
    return decoded.value_or(AccountsFleetSessionView{});
}

// Only name and status are set; every other field keeps its default, so here stays unset until a
// test sets it.
AccountsFleetMachineView computer(const QString& name, const QString& status) {
    AccountsFleetMachineView machine;
    machine.name = name;
    machine.status = status;
    return machine;
}

struct FleetRig {
    StoreRig rig;
    std::unique_ptr<NativeFleetFlow> flow;

    // The edit runs after the locale is set to "en", so a test can override the locale, moves or
    // terminals.
    explicit FleetRig(const std::function<void(AccountsPageState&)>& edit = {}) {
        rig.attachWith(test::fixturePage([&](AccountsPageState& page) {
            page.locale = "en";
            if (edit)
                edit(page);
        }));
        // The fleet route is pushed before the flow is built, so the flow starts on its own
        // screen.
        rig.store->push(AccountsRoute::fleet());
        // Wraps the four strings into a NativeResumeRequest; the bring test reads them back from
        // the store's resume.
        NativeFleetFlow::ResumeMaker resume = [](const QString& kind, const QString& sid, const QString& title,
                                                 const QString& from) {
            return std::make_shared<NativeResumeRequest>(kind, sid, title, from);
        };
        flow = std::make_unique<NativeFleetFlow>(*rig.store, resume);
    }
    // Counts the requests so far; pathsSince(mark()) then lists only the later paths.
    qsizetype mark() const { return rig.transport->requests().size(); }
    QList<QString> pathsSince(qsizetype from) const { return rig.paths().mid(from); }
    // Shows the screen with the two answers of its appearance.
    void show(const QByteArray& first = fleet(false), const QByteArray& second = fleet(true)) {
        // Two immediate answers: the first for the unpulled load, the second for the pulled one.
        // drainEvents lets both complete.
        rig.transport->answer(200, first);
        rig.transport->answer(200, second);
        flow->shown();
        test::drainEvents();
    }
};

// Each showing loads without, then with the pull, which asks every computer. Loads asked just before the screen
// showed, so that it opens with their answer, are that showing's own: it asks nothing again.
TEST(NativeFleetFlow, ShowingLoadsWithoutThenWithPull) {
    // Runs the same checks for three timings: shown with nothing sent, shown while a prefetch is
    // in flight, and shown after the prefetch answered.
    enum class Before { nothing, asked, answered };
    for (const Before before : {Before::nothing, Before::asked, Before::answered}) {
        SCOPED_TRACE(before == Before::nothing ? "shown" : before == Before::asked ? "asked first" : "answered first");
        FleetRig r;
        // Both answers wait 1s so the test can look at the flow between them.
        r.rig.transport->answer(200, fleet(false), 1s);
        r.rig.transport->answer(200, fleet(true), 1s);
        const auto from = r.mark();
        if (before != Before::nothing)
            r.flow->prefetch();
        if (before == Before::answered)
            r.rig.passAnswerTime(1s);
        r.flow->shown();
        test::drainEvents();
        // Until the first reply lands there is no view; passing 1s delivers it, and only then does
        // the pulled load go out.
        if (before != Before::answered) {
            EXPECT_FALSE(r.flow->view());
            r.rig.passAnswerTime(1s);
        }
        // Exactly two fleet requests in every case, so a prefetched load is adopted rather than
        // sent again.
        ASSERT_EQ(r.pathsSince(from), (QList<QString>{kFleet, kFleet}));
        EXPECT_FALSE(pulled(r.rig.transport->requests().at(from)));
        EXPECT_TRUE(pulled(r.rig.transport->requests().at(from + 1)));
        EXPECT_TRUE(r.flow->checking()) << "the unpulled reply shows while the pulled one runs";
        // Once the pulled reply lands, checking ends and nothing further is sent.
        r.rig.passAnswerTime(1s);
        EXPECT_FALSE(r.flow->checking());
        EXPECT_EQ(r.pathsSince(from).size(), 2);
    }
}

TEST(NativeFleetFlow, LeavingTheViewDropsTheAppearanceLoads) {
    // Hiding before the first reply answers cancels the rest: even after 2s the pulled load is
    // never sent and no view is set.
    FleetRig r;
    r.rig.transport->answer(200, fleet(false), 1s);
    const auto from = r.mark();
    r.flow->shown();
    test::drainEvents();
    r.flow->hidden();
    r.rig.passAnswerTime(2s);
    EXPECT_EQ(r.pathsSince(from), QList<QString>{kFleet}) << "the pulled load never starts";
    EXPECT_FALSE(r.flow->view());
}

TEST(NativeFleetFlow, ErrorsComeAndGoWithLoadsAndTheLastAnswerWins) {
    {
        // The first load fails, the pulled one succeeds: the error goes.
        FleetRig r;
        // fail(1) makes the next request fail.
        r.rig.transport->fail(1);
        r.rig.transport->answer(200, fleet(true));
        r.flow->shown();
        test::drainEvents();
        EXPECT_TRUE(r.flow->view());
        EXPECT_FALSE(r.flow->error());
    }
    {
        // The pulled load fails after the first succeeded: the first list stays, still checking, with the error.
        FleetRig r;
        r.rig.transport->answer(200, fleet(false));
        r.rig.transport->fail(1);
        r.flow->shown();
        test::drainEvents();
        // A failed pulled load leaves checking true as well as the error set.
        EXPECT_TRUE(r.flow->checking());
        EXPECT_TRUE(r.flow->error());
    }
    {
        // Refresh overlapping a slower load: whichever answers last is shown.
        FleetRig r;
        r.show();
        // The 5-session answer waits 2s and the 3-session one 1s. The first refresh gets the slow
        // one, so 3 arrives first and 5 last, and the last arrival is what the view keeps.
        r.rig.transport->answer(200, fleet(true, 5), 2s);
        r.rig.transport->answer(200, fleet(true, 3), 1s);
        r.flow->refresh();
        r.flow->refresh();
        test::drainEvents();
        r.rig.passAnswerTime(2s);
        EXPECT_EQ(r.flow->view()->sessions.size(), 5);
    }
}

TEST(NativeFleetFlow, ShowsSixSessionsThenAllOnceAskedEvenAfterRefresh) {
    // Each row: sessions on the machine, how many are shown before showAll, and the expected "show
    // all" title when there is one.
    const struct {
        int count;
        qsizetype shown;
        std::optional<QString> showAll;
    } rows[] = {
        {0, 0, std::nullopt},
        {6, 6, std::nullopt},
        {7, 6, "Show all 7 sessions"},
        {12, 6, "Show all 12 sessions"},
    };
    for (const auto& row : rows) {
        FleetRig r;
        // Both loads carry the same count, so the view does not change between them.
        r.show(fleet(true, row.count), fleet(true, row.count));
        const auto& machine = r.flow->view()->machines.at(0);
        EXPECT_EQ(r.flow->sessionsOf(machine).size(), row.count);
        EXPECT_EQ(r.flow->shownSessionsOf(machine).size(), row.shown) << row.count;
        if (row.showAll) {
            EXPECT_EQ(r.flow->showAllTitle(row.count), *row.showAll);
        }
        // showAll is keyed by machine name. The refresh that follows checks that the choice
        // survives a reload that replaces the view.
        r.flow->showAll(machine.name);
        r.rig.transport->answer(200, fleet(true, row.count));
        r.flow->refresh();
        test::drainEvents();
        EXPECT_EQ(r.flow->shownSessionsOf(r.flow->view()->machines.at(0)).size(), row.count) << row.count;
    }
    // The title follows the page locale.
    FleetRig french([](AccountsPageState& page) { page.locale = "fr"; });
    EXPECT_EQ(french.flow->showAllTitle(7), "Voir les 7 sessions");
}

TEST(NativeFleetFlow, ActionsFollowWhereTheSessionIsItsStateAndTheComputer) {
    using P = NativeFleetFlow::Primary;
    // Expected actions per computer status, here flag, session state and the page's moves setting.
    const struct {
        const char* status;
        bool here;
        const char* state;
        bool moves;
        // On this online computer, detached gives reopen and stopped gives resume. Elsewhere
        // online, open, stopped and detached give open, with bring only when moves is on. Detached
        // also sets the third flag. States match case-sensitively, so "Detached" gives none. Any
        // status other than "online" gives default actions.
        NativeFleetFlow::RowActions actions;
    } rows[] = {
        {"online", true, "detached", true, {P::reopen, false, true}},
        {"online", true, "stopped", true, {P::resume, false, false}},
        {"online", true, "open", true, {P::none, false, false}},
        {"online", true, "running", true, {P::none, false, false}},
        {"online", false, "open", true, {P::open, true, false}},
        {"online", false, "stopped", true, {P::open, true, false}},
        {"online", false, "stopped", false, {P::open, false, false}},
        {"online", false, "detached", true, {P::open, true, true}},
        {"online", false, "detached", false, {P::open, false, true}},
        {"online", false, "running", true, {P::none, false, false}},
        {"online", false, "app", true, {P::none, false, false}},
        {"online", false, "Detached", true, {P::none, false, false}},
        {"offline", false, "detached", true, {}},
        {"cached", true, "stopped", true, {}},
        {"refused", false, "open", true, {}},
        {"unreadable", false, "open", true, {}},
        {"asleep", false, "open", true, {}},
    };
    for (const auto& row : rows) {
        FleetRig r([&](AccountsPageState& page) { page.moves = row.moves; });
        const AccountsFleetMachineView machine = computer("studio", row.status);
        const auto one = sessionOf(session("studio", 1, row.state, row.here));
        EXPECT_EQ(r.flow->actions(machine, one), row.actions) << row.status << ' ' << row.here << ' ' << row.state;
    }
    // No page at all counts as no moves.
    FleetRig r;
    // With no page state at all, bring stays false, as if moves were off.
    r.rig.store->setState(std::nullopt);
    EXPECT_FALSE(r.flow->actions(computer("studio", "online"), sessionOf(session("studio", 1, "open"))).bring);
}

TEST(NativeFleetFlow, WordsForStatusesStatesAndThisComputer) {
    FleetRig r;
    // Status words match case-sensitively: "Online" falls to "Unknown state", as does an unknown
    // session state such as "gone".
    const std::pair<const char*, QString> statuses[] = {
        {"online", "Available"},       {"offline", "Offline"},           {"cached", "Last known state"},
        {"refused", "Access refused"}, {"unreadable", "Could not read"}, {"Online", "Unknown state"},
    };
    for (const auto& [status, word] : statuses)
        EXPECT_EQ(r.flow->statusWord(computer("studio", status)), word);
    const std::pair<const char*, QString> states[] = {
        {"open", "Terminal open"}, {"detached", "In the background"}, {"running", "Running"},
        {"app", "In an app"},      {"stopped", "Ready to resume"},    {"gone", "Unknown state"},
    };
    for (const auto& [state, word] : states)
        EXPECT_EQ(r.flow->stateWord(sessionOf(session("studio", 1, state))), word);
    // The label is the machine name until here is set, then the fixed "This computer".
    AccountsFleetMachineView here = computer("desk@home.example", "online");
    EXPECT_EQ(r.flow->machineLabel(here), "desk@home.example");
    here.here = true;
    EXPECT_EQ(r.flow->machineLabel(here), "This computer");
}

TEST(NativeFleetFlow, OpenSendsTheFirstTerminalOrNoneAndNeitherReloadsNorTellsAnything) {
    for (const bool terminals : {true, false}) {
        FleetRig r([&](AccountsPageState& page) {
            if (!terminals)
                page.terminals.reset();
        });
        r.show();
        const QString firstTerminal = terminals ? r.rig.store->state()->terminals->first().id : QString();
        const auto from = r.mark();
        // Index 1 of fleet(false) is s1, so the target sent is "studio/s1".
        r.flow->open(r.flow->view()->sessions.at(1));
        test::drainEvents();
        EXPECT_EQ(r.pathsSince(from), QList<QString>{kOpen});
        const QJsonObject sent = sentBody(r.rig.transport->last());
        EXPECT_EQ(sent.value("target").toString(), "studio/s1");
        EXPECT_EQ(sent.contains("terminal"), terminals);
        if (terminals) {
            EXPECT_EQ(sent.value("terminal").toString(), firstTerminal);
        }
        // A successful open leaves no notice and plays no chime.
        EXPECT_FALSE(r.rig.store->notice());
        EXPECT_TRUE(r.rig.chimes.isEmpty());
    }
}

TEST(NativeFleetFlow, ARefusedOpenTellsTheServicesWordsAsAnErrorWithItsChime) {
    FleetRig r;
    r.show();
    // A 409 whose body carries an error text.
    r.rig.transport->answer(409, R"({"error":"This engine cannot open terminals."})");
    r.flow->open(r.flow->view()->sessions.at(0));
    test::drainEvents();
    // The service's words end up in an error notice, with the refused chime, and busy is cleared
    // afterwards.
    ASSERT_TRUE(r.rig.store->notice());
    EXPECT_TRUE(r.rig.store->notice()->error);
    EXPECT_TRUE(r.rig.store->notice()->text.contains("This engine cannot open terminals."))
        << r.rig.store->notice()->text.toStdString();
    EXPECT_EQ(r.rig.chimes, QList<Chime::Sound>{Chime::Sound::refused});
    EXPECT_FALSE(r.rig.store->busy());
}

TEST(NativeFleetFlow, BringSetsTheStoresResumeRequestFromTheSessionsComputer) {
    FleetRig r;
    // from is the session's machine; a session whose title is reset falls back to its sid, "s4".
    r.flow->bring(sessionOf(session("studio", 3, "detached")));
    auto untitled = sessionOf(session("studio", 4, "open"));
    untitled.title.reset();
    ASSERT_TRUE(r.rig.store->resume());
    EXPECT_EQ(r.rig.store->resume()->kind, "codex");
    EXPECT_EQ(r.rig.store->resume()->sid, "s3");
    EXPECT_EQ(r.rig.store->resume()->title, "Task 3");
    EXPECT_EQ(r.rig.store->resume()->from, "studio");
    r.flow->bring(untitled);
    EXPECT_EQ(r.rig.store->resume()->title, "s4");
}

TEST(NativeFleetFlow, StopAsksThenClosesShowsTheNoticeWithoutChimeAndReloadsWithPull) {
    // An ok:false reply gives an error notice without a chime; only a transport failure adds a
    // chime.
    const struct {
        const char* reply;
        bool failed;
        bool error;
        int chimes;
    } rows[] = {
        {R"({"ok":true,"notice":"Session stopped."})", false, false, 0},
        {R"({"ok":false,"notice":"No such session."})", false, true, 0},
        {nullptr, true, true, 1},
    };
    for (const auto& row : rows) {
        FleetRig r;
        r.show();
        const auto target = r.flow->view()->sessions.at(0);
        // askStop only records the pending stop; answerStop(true) clears it before the close
        // request goes out.
        r.flow->askStop(target);
        ASSERT_TRUE(r.flow->stop());
        if (row.failed)
            r.rig.transport->fail(1);
        else
            r.rig.transport->answer(200, row.reply);
        // The reload answer holds one session, so a view of size 1 shows the pulled reload
        // replaced the list.
        r.rig.transport->answer(200, fleet(true, 1));
        const auto from = r.mark();
        r.flow->answerStop(true);
        EXPECT_FALSE(r.flow->stop());
        test::drainEvents();
        ASSERT_EQ(r.pathsSince(from), (QList<QString>{kClose, kFleet}));
        EXPECT_EQ(sentBody(r.rig.transport->requests().at(from)).value("target").toString(), "studio/s0");
        EXPECT_TRUE(pulled(r.rig.transport->last()));
        ASSERT_TRUE(r.rig.store->notice());
        EXPECT_EQ(r.rig.store->notice()->error, row.error);
        EXPECT_EQ(r.rig.chimes.size(), row.chimes);
        EXPECT_EQ(r.flow->view()->sessions.size(), 1);
    }
    // Cancel: nothing is sent and nothing reloads.
    FleetRig r;
    r.show();
    r.flow->askStop(r.flow->view()->sessions.at(0));
    const auto from = r.mark();
    r.flow->answerStop(false);
    test::drainEvents();
    EXPECT_FALSE(r.flow->stop());
    EXPECT_TRUE(r.pathsSince(from).isEmpty());
}

TEST(NativeFleetFlow, ActionsRunToTheirEndButWriteNothingIntoAFlowThatIsGone) {
    // The flow is destroyed while its requests are pending. Only two requests go out after the
    // mark, yet the stop still writes its notice into the store and busy clears.
    FleetRig r;
    r.show();
    r.flow->askStop(r.flow->view()->sessions.at(0));
    r.rig.transport->answer(200, R"({"ok":true,"notice":"Session stopped."})", 1s);
    r.rig.transport->answer(200, fleet(true), 1s);
    const auto from = r.mark();
    r.flow->answerStop(true);
    r.rig.transport->answer(200, fleet(true), 1s);
    r.flow->refresh();
    test::drainEvents();
    r.flow.reset();
    r.rig.passAnswerTime(3s);
    EXPECT_EQ(r.pathsSince(from), (QList<QString>{kClose, kFleet}));
    ASSERT_TRUE(r.rig.store->notice()) << "the stop still ends and tells";
    EXPECT_EQ(r.rig.store->notice()->text, "Session stopped.");
    EXPECT_FALSE(r.rig.store->busy());
}

TEST(NativeFleetFlow, TheScreenIsDisabledWhileTheStoreIsBusyAndDoesNothingWithoutAClient) {
    FleetRig r;
    r.show();
    // The close answer waits 1s, and the screen stays disabled until it lands.
    r.rig.transport->answer(200, R"({"ok":true,"notice":"Stopped."})", 1s);
    r.flow->askStop(r.flow->view()->sessions.at(0));
    r.flow->answerStop(true);
    test::drainEvents();
    EXPECT_FALSE(r.flow->enabled());
    r.rig.passAnswerTime(1s);
    EXPECT_TRUE(r.flow->enabled());

    // With the client detached, refresh and open send nothing.
    r.rig.store->detach();
    const auto from = r.mark();
    r.flow->refresh();
    r.flow->open(r.flow->view()->sessions.at(0));
    test::drainEvents();
    EXPECT_TRUE(r.pathsSince(from).isEmpty());
}

} // namespace
} // namespace ombrix
