/*
 * Tests for NativeResumeFlow and for the two readings built from it, NativeMovePlanReading and
 * NativeMachinePickerReading. Each case drives a StoreRig: answers are queued on its fake
 * transport in the order requests will go out, and passAnswerTime or drainEvents lets them land.
 * The helpers encode machine lists and plan replies with codec. PlannedRig brings a flow to a held
 * plan for "mini". The tests check how a flow starts, that stale replies are dropped, what the ask
 * carries, height fitting, when a move may start or be let go, and the text each reading writes.
 */
#include "accounts/moves/NativeResumeFlow.h"
#include "accounts/moves/NativeMovePlanReading.h"

#include "MoveTestSupport.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::fixturePage;
using test::StoreRig;

// Request paths the flow is expected to use, compared against the transport's recorded paths.
const QString kMachines = QStringLiteral("/api/accounts/machines");
const QString kPlan = QStringLiteral("/api/accounts/move-plan");
const QString kMove = QStringLiteral("/api/accounts/move");

// Runs the event loop a fixed five times rather than until idle, enough for answers queued with no
// delay and the follow-up requests they trigger.
void drainEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Attaches a fixture page with only its locale overridden. The en_US default keeps expected
// strings in English, and one reading test passes fr_FR.
void attachIn(StoreRig& rig, const char* locale = "en_US") {
    rig.attachWith(fixturePage([&](AccountsPageState& p) { p.locale = locale; }));
}

// Encodes any reply record with codec into the bytes a transport answer carries.
template <typename Record>
QByteArray body(const Record& record) {
    return QByteArray::fromStdString(codec::encode(record));
}

// Builds a machine list from (name, status) rows, leaving every other machine field empty. pulled
// marks the list as the freshly pulled one that answers the second, pull=1 request.
AccountsMachinesView machines(QList<std::pair<const char*, const char*>> rows, bool pulled = false) {
    AccountsMachinesView view;
    for (const auto& [name, status] : rows)
        view.machines.append(AccountsMachineView{name, status, std::nullopt, std::nullopt, std::nullopt});
    view.pulled = pulled;
    return view;
}

// An accepted forward plan to machine, for codex, with the given mode. Each refusal text becomes a
// MoveRefusal with code "busy", which is enough to disable the action.
AccountsMovePlanView forward(const char* machine = "mini", qint64 mode = 0, QList<QString> refusals = {}) {
    AccountsMovePlanView reply;
    reply.ok = true;
    MovePlan plan;
    plan.to.machine = machine;
    plan.to.name = machine;
    plan.cli = "codex";
    plan.mode = mode;
    for (const QString& why : refusals)
        plan.refusals.append(MoveRefusal{"busy", why});
    reply.plan = plan;
    return reply;
}

// An accepted bring-back reply from "studio". live is passed through so the reading's live note
// can be tested for unset, false and true.
AccountsMovePlanView back(std::optional<bool> live = std::nullopt) {
    AccountsMovePlanView reply;
    reply.ok = true;
    reply.back = AccountsMoveBack{"studio", std::nullopt, live};
    return reply;
}

// A reply with ok false. why and code are optional so the reading can be checked with no reason
// text and with the "no-signed-in-account" code.
AccountsMovePlanView refused(std::optional<QString> why, std::optional<QString> code = std::nullopt) {
    AccountsMovePlanView reply;
    reply.ok = false;
    reply.why = std::move(why);
    reply.code = std::move(code);
    return reply;
}

// Codex conversation "42" that sits on "studio". Because the request has a from, its ask asks for
// a plan at once instead of listing computers.
NativeResumeRequest bringBack() {
    return NativeResumeRequest(QStringLiteral("codex"), QStringLiteral("42"), QStringLiteral("Fix the flaky parser"),
                               QStringLiteral("studio"));
}

// Drops the first skip paths, which were sent while attaching, so only the flow's own requests are
// compared.
QList<QString> pathsSentAfter(const StoreRig& rig, qsizetype skip) { return rig.paths().mid(skip); }

// A panel whose computers are listed and whose plan for "mini" is held.
struct PlannedRig {
    StoreRig rig;
    std::unique_ptr<NativeResumeFlow> flow;
    // Transport request count just before begin. For a forward request, the move's start POST
    // later sits at before + 3, after two machine lists and one plan.
    qsizetype before = 0;

    // Answers must be queued before begin, in the order the requests go out. A bring-back needs
    // one plan answer. A forward needs the plain list, the pulled list and then the plan that
    // choose("mini") asks for.
    explicit PlannedRig(AccountsMovePlanView plan = forward(), NativeResumeRequest request = test::codexForward()) {
        attachIn(rig);
        flow = std::make_unique<NativeResumeFlow>(*rig.store, std::move(request));
        before = rig.transport->requests().size();
        if (flow->request().from) {
            rig.transport->answer(200, body(plan));
        } else {
            rig.transport->answer(200, body(machines({{"mini", "online"}, {"attic", "offline"}})));
            rig.transport->answer(200, body(machines({{"mini", "online"}, {"attic", "offline"}}, true)));
            rig.transport->answer(200, body(plan));
        }
        flow->begin();
        drainEvents();
        // Only a forward flow shows the picker. A bring-back already has its plan from begin.
        if (!flow->request().from)
            flow->choose("mini");
        drainEvents();
    }
};

TEST(NativeResumeFlow, StartsByTheRequestAndTheMovesTheStoreHolds) {
    {
        // Both lists are answered after 10ms so the state between them can be observed.
        SCOPED_TRACE("a conversation here: the computers, then the computers pulled fresh");
        StoreRig rig;
        attachIn(rig);
        NativeResumeFlow flow(*rig.store, test::codexForward());
        const auto before = rig.transport->requests().size();
        rig.transport->answer(200, body(machines({{"mini", "online"}})), 10ms);
        rig.transport->answer(200, body(machines({{"mini", "online"}, {"studio", "online"}}, true)), 10ms);
        flow.begin();
        EXPECT_EQ(flow.selectedCLI(), QStringLiteral("codex"));
        // Nothing is shown until the first list lands.
        EXPECT_EQ(flow.content(), NativeResumeFlow::Content::nothing);
        rig.passAnswerTime(10ms);
        ASSERT_TRUE(flow.machines());
        // The first, unpulled list is shown at once, and the pulled one replaces it when it lands.
        EXPECT_EQ(flow.machines()->machines.size(), 1); // shown before the pulled list comes
        EXPECT_EQ(flow.content(), NativeResumeFlow::Content::picker);
        rig.passAnswerTime(10ms);
        EXPECT_EQ(flow.machines()->machines.size(), 2);
        EXPECT_EQ(pathsSentAfter(rig, before), (QList<QString>{kMachines, kMachines}));
        // Only the second request asks for a pull.
        EXPECT_TRUE(rig.transport->requests()[before].query.isEmpty());
        EXPECT_EQ(rig.transport->last().query, (QList<std::pair<QString, QString>>{{"pull", "1"}}));
        EXPECT_FALSE(flow.loading());
    }
    {
        SCOPED_TRACE("a conversation away: its plan at once");
        StoreRig rig;
        attachIn(rig);
        NativeResumeFlow flow(*rig.store, bringBack());
        const auto before = rig.transport->requests().size();
        // The bring-back's only request is the plan, answered after 10ms so loading can be seen
        // true in between.
        rig.transport->answer(200, body(back()), 10ms);
        flow.begin();
        EXPECT_TRUE(flow.loading());
        rig.passAnswerTime(10ms);
        EXPECT_EQ(pathsSentAfter(rig, before), QList<QString>{kPlan});
        EXPECT_EQ(rig.transport->last().query,
                  (QList<std::pair<QString, QString>>{{"from", "studio"}, {"kind", "codex"}, {"sid", "42"}}));
        ASSERT_TRUE(flow.plan());
        // A plan whose asked query matches the current ask is what makes it current.
        EXPECT_EQ(flow.plannedAsk(), flow.ask());
        EXPECT_FALSE(flow.loading());
        EXPECT_EQ(flow.content(), NativeResumeFlow::Content::plan);
    }
    {
        SCOPED_TRACE("a move held for the conversation: shown, nothing asked");
        StoreRig rig;
        attachIn(rig);
        // A move kept by the store under the request's id is taken over by the flow, and no
        // request is sent.
        auto held = NativeMoveOperation::create(test::codexForward());
        rig.store->setMoveOperations({{held->request().id(), held}});
        NativeResumeFlow flow(*rig.store, test::codexForward());
        const auto before = rig.transport->requests().size();
        flow.begin();
        drainEvents();
        EXPECT_EQ(flow.operation(), held);
        EXPECT_EQ(flow.selectedCLI(), QStringLiteral("codex"));
        EXPECT_EQ(flow.content(), NativeResumeFlow::Content::progress);
        EXPECT_EQ(rig.transport->requests().size(), before);
    }
    {
        SCOPED_TRACE("a staged plan: shown, nothing asked");
        StoreRig rig;
        attachIn(rig);
        // A design plan staged on the store is used as the held plan. Its to.machine becomes the
        // chosen computer, and no request is sent.
        rig.store->setDesignMovePlan(forward("studio"));
        NativeResumeFlow flow(*rig.store, test::codexForward());
        const auto before = rig.transport->requests().size();
        flow.begin();
        drainEvents();
        EXPECT_EQ(flow.chosen(), QStringLiteral("studio"));
        ASSERT_TRUE(flow.plannedAsk());
        ASSERT_TRUE(flow.plannedAsk()->to());
        EXPECT_EQ(flow.plannedAsk()->to()->to, QStringLiteral("studio"));
        // No cli in the planned ask, because no other agent was picked.
        EXPECT_FALSE(flow.plannedAsk()->to()->cli);
        EXPECT_TRUE(flow.planCurrent());
        EXPECT_EQ(rig.transport->requests().size(), before);
    }
}

TEST(NativeResumeFlow, OnlyTheLatestPlanRequestIsApplied) {
    StoreRig rig;
    attachIn(rig);
    NativeResumeFlow flow(*rig.store, test::codexForward());
    // Two list answers, for the plain and the pulled request begin sends.
    rig.transport->answer(200, body(machines({{"mini", "online"}})));
    rig.transport->answer(200, body(machines({{"mini", "online"}})));
    flow.begin();
    drainEvents();
    // Agent choices come from the fixture's designated kinds, not from every known kind.
    ASSERT_EQ(flow.agentChoices(), (QList<QString>{"codex", "claude"})); // gemini is not designated
    const QString other = QStringLiteral("claude");

    // The first plan is slow, the second (another agent) quick: the first lands last and is dropped.
    rig.transport->answer(200, body(forward("mini")), 30ms);
    // Answers go to requests in order: choose gets the 30ms one and chooseAgent the 10ms one, so
    // the older reply lands last.
    rig.transport->answer(200, body(forward("mini", 2)), 10ms);
    flow.choose("mini");
    EXPECT_TRUE(flow.loading());
    // While a plan loads, no row can be chosen, even an online one.
    EXPECT_FALSE(flow.canChoose(flow.machines()->machines[0])); // rows wait while a plan loads
    flow.chooseAgent(other);
    // Each plan request raises the generation. A reply is applied only if it carries the latest
    // generation.
    EXPECT_EQ(flow.generation(), 2);
    rig.passAnswerTime(10ms);
    ASSERT_TRUE(flow.plan());
    EXPECT_EQ(flow.plan()->plan->mode, 2);
    EXPECT_EQ(flow.plannedAsk()->to()->cli, other);
    EXPECT_FALSE(flow.loading());
    // The 30ms reply for the older generation lands here and is ignored, so mode stays 2.
    rig.passAnswerTime(20ms);
    EXPECT_EQ(flow.plan()->plan->mode, 2);

    // Now the newer one is slower: the older's failure changes nothing, and the spinner waits for the newest.
    rig.transport->answer(500, R"({"error":"busy"})", 10ms);
    // The 500 goes to chooseAgent("codex"), which anotherComputer then abandons. The 20ms plan
    // goes to the new choose("mini").
    rig.transport->answer(200, body(forward("mini")), 20ms);
    flow.chooseAgent("codex");
    flow.anotherComputer();
    // anotherComputer drops the plan and the choice and stops loading, so the picker shows again.
    EXPECT_FALSE(flow.loading());
    EXPECT_FALSE(flow.plan());
    EXPECT_FALSE(flow.chosen());
    flow.choose("mini");
    rig.passAnswerTime(10ms);
    // The stale 500 landed at 10ms and set no error, while the newest request is still
    // outstanding.
    EXPECT_FALSE(flow.error());
    EXPECT_TRUE(flow.loading());
    rig.passAnswerTime(10ms);
    EXPECT_FALSE(flow.loading());
    ASSERT_TRUE(flow.plan());
    // Choosing the conversation's own agent again leaves cli out of the ask.
    EXPECT_FALSE(flow.plannedAsk()->to()->cli); // the conversation's own agent again
    EXPECT_TRUE(flow.planCurrent());

    // A failure of the latest request is shown, and a list that comes afterwards leaves it shown.
    rig.transport->fail(7);
    flow.chooseAgent(other);
    drainEvents();
    ASSERT_TRUE(flow.error());
    EXPECT_FALSE(flow.plan());
    rig.transport->answer(200, body(machines({{"mini", "online"}, {"studio", "offline"}})));
    // A later list refresh updates the rows but leaves the plan error shown.
    flow.refresh();
    drainEvents();
    EXPECT_EQ(flow.machines()->machines.size(), 2);
    EXPECT_TRUE(flow.error());
}

TEST(NativeResumeFlow, TheAskCarriesAnotherAgentOnlyWhenOneWasPicked) {
    PlannedRig planned;
    NativeResumeFlow& flow = *planned.flow;
    ASSERT_TRUE(flow.ask());
    // The forward ask has kind, sid and to, with no cli key since no other agent was picked.
    EXPECT_EQ(flow.ask()->query(), (QMap<QString, QString>{{"kind", "codex"}, {"sid", "42"}, {"to", "mini"}}));
    EXPECT_EQ(planned.rig.transport->last().path, kPlan);
    // Offline, unknown or while loading: nothing is picked.
    flow.choose("attic");
    flow.choose("nowhere");
    EXPECT_EQ(flow.chosen(), QStringLiteral("mini"));
    EXPECT_FALSE(flow.canChoose(flow.machines()->machines[1]));
    // A bring-back asks from where the conversation is, whatever was picked.
    StoreRig rig;
    attachIn(rig);
    NativeResumeFlow away(*rig.store, bringBack());
    // A bring-back's ask uses from in place of to, and exists before begin.
    EXPECT_EQ(away.ask()->query(), (QMap<QString, QString>{{"kind", "codex"}, {"sid", "42"}, {"from", "studio"}}));
    const auto sent = rig.transport->requests().size();
    // A bring-back has no agent choice, so chooseAgent sends nothing.
    away.chooseAgent("claude"); // no agent to change for a conversation that comes back
    EXPECT_EQ(rig.transport->requests().size(), sent);
}

TEST(NativeResumeFlow, FitsItsHeightBetweenTheBounds) {
    StoreRig rig;
    QList<double> measured;
    NativeResumeFlow flow(*rig.store, test::codexForward(), [&](double height) { measured.append(height); });
    // 520 is the height before any fit.
    EXPECT_EQ(flow.panelHeight(), 520);
    const struct {
        double content;
        double panel;
    } cases[] = {{100, 220}, {300.2, 356}, {464.5, 520}, {600, 520}, {180, 235}};
    for (const auto& row : cases) {
        flow.fitHeight(row.content);
        EXPECT_EQ(flow.panelHeight(), row.panel) << row.content;
    }
    // Zero, negative, infinite and NaN contents are ignored: the height stays at the last fit and
    // the callback is not called.
    for (const double ignored :
         {0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        flow.fitHeight(ignored);
    EXPECT_EQ(flow.panelHeight(), 235);
    // The callback runs once per valid fit, even when the height repeats (520 twice), and not for
    // the initial height.
    EXPECT_EQ(measured, (QList<double>{220, 356, 520, 520, 235}));
}

TEST(NativeResumeFlow, ExecuteStartsOneMovePerConversationAndOnlyOnACurrentAcceptedPlan) {
    {
        SCOPED_TRACE("a plan with a refusal");
        PlannedRig planned(forward("mini", 0, {"The computer is busy."}));
        // Any refusal in the plan disables the action, and execute then stores no operation.
        EXPECT_FALSE(planned.flow->actionEnabled());
        planned.flow->execute();
        EXPECT_FALSE(planned.flow->operation());
        EXPECT_TRUE(planned.rig.store->moveOperations().isEmpty());
    }
    {
        SCOPED_TRACE("a plan that no longer answers the ask");
        PlannedRig planned;
        // The answer for chooseAgent's new plan is delayed, so execute runs while the held plan no
        // longer matches the ask.
        planned.rig.transport->answer(200, body(forward()), 10ms);
        planned.flow->chooseAgent("claude");
        EXPECT_TRUE(planned.flow->loading());
        planned.flow->execute();
        EXPECT_FALSE(planned.flow->operation());
        // Lets the pending plan land before the rig is torn down.
        planned.rig.passAnswerTime(10ms);
    }
    {
        SCOPED_TRACE("a current plan starts the move, once");
        PlannedRig planned;
        EXPECT_TRUE(planned.flow->actionEnabled());
        // A move that ends with its start reply: nothing is left polling when the test ends.
        planned.rig.transport->answer(200, test::startReply(test::ended(test::result("moved"))));
        planned.flow->execute();
        ASSERT_TRUE(planned.flow->operation());
        // The store keys the new operation by the request id, here "codex:42:".
        EXPECT_EQ(planned.rig.store->moveOperations().value("codex:42:"), planned.flow->operation());
        drainEvents();
        // The POST follows the two machine lists and the plan, hence before + 3. Its body is the
        // ask as JSON.
        const auto& start = planned.rig.transport->requests()[planned.before + 3];
        EXPECT_EQ(start.method, "POST");
        EXPECT_EQ(*start.body, R"({"kind":"codex","sid":"42","to":"mini"})");
        const auto first = planned.flow->operation();
        const auto sent = planned.rig.transport->requests().size();
        // A second execute reuses the same operation and sends nothing.
        planned.flow->execute();
        EXPECT_EQ(planned.flow->operation(), first);
        EXPECT_EQ(planned.rig.transport->requests().size(), sent);
    }
    {
        SCOPED_TRACE("a move already held, even a finished one, is shown, not started again");
        PlannedRig planned(back(), bringBack());
        auto held = NativeMoveOperation::create(bringBack());
        // Staged as ended, to show that a finished held move is shown rather than started again.
        NativeMoveOperationProbe::stage(*held, test::ended(test::result("back")));
        planned.rig.store->setMoveOperations({{held->request().id(), held}});
        const auto sent = planned.rig.transport->requests().size();
        planned.flow->execute();
        EXPECT_EQ(planned.flow->operation(), held);
        EXPECT_EQ(planned.rig.transport->requests().size(), sent);
    }
}

TEST(NativeResumeFlow, CloseAndAnotherMoveLetGoOnlyOfAMoveThatNoLongerRuns) {
    const struct {
        const char* name;
        std::optional<AccountsMoveState> state;
        std::optional<QString> error;
        bool running;
    } cases[] = {
        {"its start still out", std::nullopt, std::nullopt, true},
        {"running with a missed status", test::running(), QString("Move status unavailable"), true},
        {"refused", std::nullopt, QString("Move refused"), false},
        {"ended", test::ended(test::result("moved")), std::nullopt, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row is checked through close and through anotherMove, each on a fresh rig.
        for (const bool viaClose : {true, false}) {
            StoreRig rig;
            attachIn(rig);
            auto held = NativeMoveOperation::create(test::codexForward());
            NativeMoveOperationProbe::stage(*held, row.state, row.error);
            rig.store->setMoveOperations({{held->request().id(), held}});
            // A resume request on the store, so close can be seen clearing it.
            rig.store->setResume(std::make_shared<NativeResumeRequest>(test::codexForward()));
            NativeResumeFlow flow(*rig.store, test::codexForward());
            int dismissed = 0;
            QObject::connect(&flow, &NativeResumeFlow::dismissRequested, [&] { ++dismissed; });
            flow.begin();
            drainEvents();
            // The move buttons are offered only for a move that no longer runs.
            EXPECT_EQ(flow.offersMoveButtons(), !row.running);
            // Feeds the machine list that anotherMove asks for when it lets go of a finished move.
            rig.transport->answer(200, body(machines({{"mini", "online"}})));
            if (viaClose) {
                flow.close();
                EXPECT_EQ(dismissed, 1);
                EXPECT_FALSE(rig.store->resume());
                // close always dismisses and clears the resume, but marks the move reviewed only
                // if it no longer runs.
                EXPECT_EQ(held->reviewed(), !row.running);
            } else {
                flow.anotherMove();
                drainEvents();
                EXPECT_EQ(dismissed, 0);
                // anotherMove keeps a running move shown and lists computers only after letting go
                // of a finished one.
                EXPECT_EQ(flow.operation() == nullptr, !row.running);
                EXPECT_EQ(flow.machines().has_value(), !row.running); // the computers are listed again
            }
            // The store keeps a move only while it runs, by either path.
            EXPECT_EQ(rig.store->moveOperations().contains("codex:42:"), row.running);
        }
    }
}

TEST(NativeResumeFlow, ConnectAnAccountLeavesForTheSignInOfTheKind) {
    // The "no-signed-in-account" code is what makes the reading offer "Connect an account".
    PlannedRig planned(refused(QString("No account is signed in on mini."), QString("no-signed-in-account")));
    auto& store = *planned.rig.store;
    store.setResume(std::make_shared<NativeResumeRequest>(test::codexForward()));
    int dismissed = 0;
    QObject::connect(planned.flow.get(), &NativeResumeFlow::dismissRequested, [&] { ++dismissed; });
    const auto reading = NativeMovePlanReading::of(*planned.flow, store);
    EXPECT_EQ(reading.connectAccount, QStringLiteral("Connect an account"));
    // connectAccount dismisses the panel, clears the resume and routes to adding an account of the
    // conversation's kind with no account name.
    planned.flow->connectAccount();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(store.resume());
    EXPECT_EQ(store.loginKind(), QStringLiteral("codex"));
    EXPECT_EQ(store.loginAccountName(), QString());
    EXPECT_EQ(store.route(), AccountsRoute::add());
}

TEST(NativeResumeFlow, APanelThatIsGoneIsNeverWrittenTo) {
    StoreRig rig;
    attachIn(rig);
    auto flow = std::make_unique<NativeResumeFlow>(*rig.store, test::codexForward());
    // hang keeps the start-up request pending so that destroying the flow must cancel it.
    rig.transport->hang();
    flow->begin();
    drainEvents();
    flow.reset(); // the start-up request is cancelled with the panel
    drainEvents();
    EXPECT_EQ(rig.transport->cancelled(), 1);

    // A control's request runs to its end and lands on nothing.
    PlannedRig planned;
    // A refresh's request is not cancelled when its flow is destroyed. Its answer lands after the
    // reset and must write nothing.
    planned.rig.transport->answer(200, body(machines({})), 10ms);
    planned.flow->refresh();
    planned.flow.reset();
    planned.rig.passAnswerTime(10ms);
    EXPECT_EQ(planned.rig.transport->cancelled(), 0);
}

TEST(NativeMovePlanReading, ReadsEachKindOfReply) {
    StoreRig rig;
    // French locale, so the refused texts are read in French.
    attachIn(rig, "fr_FR");
    NativeResumeFlow away(*rig.store, bringBack());
    const auto read = [&](const NativeResumeFlow& flow) { return NativeMovePlanReading::of(flow, *rig.store); };

    // A refusal with no why and an unknown code: the why is empty, with no connect button but a
    // try-again button.
    rig.transport->answer(200, body(refused(std::nullopt, QString("other"))));
    away.begin();
    drainEvents();
    auto r = read(away);
    EXPECT_EQ(r.layout, NativeResumeFlow::PlanLayout::refused);
    EXPECT_EQ(r.refusedTitle, QStringLiteral("Transfert impossible"));
    EXPECT_EQ(r.refusedWhy, QString());
    EXPECT_FALSE(r.connectAccount);
    EXPECT_EQ(r.tryAgain, QStringLiteral("Réessayer"));
    EXPECT_TRUE(r.tryAgainEnabled);
    // A bring-back offers no other computer.
    EXPECT_FALSE(r.anotherComputer);
    rig.transport->answer(200, body(back()), 10ms);
    // tryAgain sends a new plan request, delayed by 10ms, and clears the held refusal, so the
    // try-again button disappears while it loads.
    away.tryAgain();
    EXPECT_FALSE(read(away).tryAgain); // the held refusal is cleared while the plan is asked again
    rig.passAnswerTime(10ms);
    EXPECT_EQ(read(away).layout, NativeResumeFlow::PlanLayout::back);

    // The live note appears only when live is true. Unset and false both leave it out.
    for (const auto& [live, note] : {std::pair{std::optional<bool>(), false}, std::pair{std::optional(false), false},
                                     std::pair{std::optional(true), true}}) {
        PlannedRig planned(back(live), bringBack());
        const auto reading = NativeMovePlanReading::of(*planned.flow, *planned.rig.store);
        EXPECT_EQ(reading.layout, NativeResumeFlow::PlanLayout::back);
        // A bring-back's destination is this computer with its local account, whatever the reply's
        // machine.
        EXPECT_EQ(reading.destination, QStringLiteral("This computer"));
        EXPECT_EQ(reading.destinationDetail, QStringLiteral("Local account"));
        EXPECT_EQ(reading.liveNote.has_value(), note);
        EXPECT_FALSE(reading.tryAgain);
        EXPECT_FALSE(reading.anotherComputer);
    }

    // One refusal keeps the action disabled while the other fields are read.
    AccountsMovePlanView handOff = forward("studio", 2, {"The folder is not shared."});
    handOff.plan->cli = "claude";
    handOff.plan->leaves = {"The terminal stays open here."};
    handOff.plan->why = "ana@example.com asked for it";
    handOff.plan->carries.transcriptBytes = 1'234'567.9;
    handOff.plan->carries.files = 1;
    handOff.plan->carries.workspace =
        WorkspaceSummary{{std::nullopt, "/home/ana/src/atlas"}, std::nullopt, "", "", 3, 0, {}};
    PlannedRig planned(handOff);
    // Re-setting the page in en_US with emails hidden: the reading then writes English and masks
    // the email in the why and the JSON.
    planned.rig.store->setState(fixturePage([](AccountsPageState& p) {
        p.locale = "en_US";
        p.emailsHidden = true;
    }));
    const auto f = NativeMovePlanReading::of(*planned.flow, *planned.rig.store);
    EXPECT_EQ(f.layout, NativeResumeFlow::PlanLayout::forward);
    EXPECT_EQ(f.destination, QStringLiteral("studio"));
    // With no account name, the detail is just the provider name.
    EXPECT_EQ(f.destinationDetail, AccountsStore::provider("claude")); // no account, no separator
    EXPECT_EQ(f.handOffNote,
              QStringLiteral("A new conversation continues the work in ") + AccountsStore::provider("claude") + u'.');
    EXPECT_EQ(f.action, QStringLiteral("Hand off"));
    EXPECT_FALSE(f.actionEnabled);
    EXPECT_EQ(f.refusals, QList<QString>{"The folder is not shared."});
    EXPECT_EQ(f.leaves, QList<QString>{"The terminal stays open here."});
    EXPECT_FALSE(f.detailsWhy->contains("ana@example.com"));
    // The file count is written as "1 files" here.
    EXPECT_EQ(f.files, QStringLiteral("1 files"));
    EXPECT_EQ(f.workspace, QStringLiteral("/home/ana/src/atlas ·  · 3 changed files"));
    ASSERT_TRUE(f.transcript);
    EXPECT_TRUE(f.transcript->startsWith("Conversation: "));
    ASSERT_TRUE(f.json);
    EXPECT_FALSE(f.json->contains("ana@example.com"));
    EXPECT_EQ(f.changeAgent, QStringLiteral("Change agent"));
    ASSERT_FALSE(f.agents.isEmpty());
    EXPECT_EQ(f.agents[0].kind, QStringLiteral("codex"));
    EXPECT_EQ(f.anotherComputer, QStringLiteral("Another computer"));
    // The request carries the text as it is: masking is for the eyes only.
    EXPECT_EQ(planned.flow->plan()->plan->why, QStringLiteral("ana@example.com asked for it"));
}

// byteCount writes a size only for finite values in the signed 64-bit range. 9.2e18 is below 2^63
// (about 9.22e18) and 9.3e18 is above it, in either sign.
TEST(NativeMovePlanReading, WritesATranscriptSizeOnlyWhenItIsAWhole64BitCount) {
    const struct {
        double bytes;
        bool shown;
    } cases[] = {
        {0, true},
        {1'234'567.9, true},
        {9.2e18, true},
        {9.3e18, false},
        {-9.3e18, false},
        {std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(NativeMovePlanReading::byteCount(row.bytes).has_value(), row.shown) << row.bytes;
    // A fraction is dropped before formatting: 1,234,567.9 is formatted as 1,234,567 bytes in SI
    // units with one decimal in the default locale.
    EXPECT_EQ(NativeMovePlanReading::byteCount(1'234'567.9),
              QLocale().formattedDataSize(1'234'567, 1, QLocale::DataSizeSIFormat));
}

TEST(NativeMachinePickerReading, OfflineComputersWaitAndAnEmptyListSaysSo) {
    PlannedRig planned;
    planned.rig.transport->answer(200, body(forward()), 10ms);
    // A delayed plan request keeps the flow loading while the picker is read.
    planned.flow->chooseAgent("claude");
    auto r = NativeMachinePickerReading::of(*planned.flow, *planned.rig.store);
    // Read before the plan lands, then let it land so nothing is pending when the rig ends.
    planned.rig.passAnswerTime(10ms);
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_FALSE(r.rows[0].enabled); // online, but a plan is loading
    EXPECT_TRUE(r.rows[0].online);
    // An offline row is never enabled and is marked not online, with the "Unavailable" text.
    EXPECT_FALSE(r.rows[1].enabled);
    EXPECT_FALSE(r.rows[1].online);
    EXPECT_EQ(r.unavailable, QStringLiteral("Unavailable"));
    EXPECT_FALSE(r.empty);

    StoreRig rig;
    attachIn(rig);
    NativeResumeFlow flow(*rig.store, test::codexForward());
    // Both the plain and the pulled list are empty, so the picker shows its empty text and a
    // refresh button.
    rig.transport->answer(200, body(machines({})));
    rig.transport->answer(200, body(machines({}, true)));
    flow.begin();
    drainEvents();
    r = NativeMachinePickerReading::of(flow, *rig.store);
    EXPECT_EQ(r.empty, QStringLiteral("No linked computers."));
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(r.refresh, QStringLiteral("Refresh"));
}

} // namespace
} // namespace ombrix
