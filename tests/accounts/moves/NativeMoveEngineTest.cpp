/*
 * Runs moves from start to end against the demo engine, fed a fixture of resting sessions and a
 * move scenario. Each test checks the operation's state, the store's notice, the session reloads
 * and the move row of the accounts window. EngineRig starts the engine, attaches a real client,
 * and waits for the page and then the first sessions load; its start hands the operation to the
 * store before starting it. whereIs reads the store's last sessions, and tests poll it because
 * reloads after a move arrive on their own. The last test walks the resume panel's flow through
 * machines, plans, a move and a move back.
 */
#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/moves/NativeResumeFlow.h"
#include "accounts/moves/ui/NativeMoveFollowUp.h"
#include "accounts/moves/ui/NativeMoveProgressView.h"
#include "accounts/moves/ui/NativeMoveReturnButton.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeSurface.h"

#include "MoveRender.h"
#include "accounts/service/DemoEngine.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// Where a resting conversation is now, by the store's last reading: its machine, or empty when it is here.
std::optional<QString> whereIs(const AccountsStore& store, const QString& sid) {
    // Null means unknown, either because no sessions have been read yet or because no session has
    // this sid; an empty string means it rests here, so the two stay apart.
    if (!store.asleep())
        return std::nullopt;
    for (const auto& account : store.asleep()->byAccount)
        for (const auto& session : account.sessions)
            if (session.sid == sid)
                return session.away ? session.away->machine : QString();
    return std::nullopt;
}

struct EngineRig {
    test::DemoEngine engine;
    // Each chime sound the store hands its callback is recorded; the tests expect none during
    // moves.
    AccountsStore store{AccountsClock::system(), [this](Chime::Sound sound) { chimes << sound; }};
    QList<Chime::Sound> chimes;

    // The engine reads the sessions fixture and the move scenario under the keys sessions and
    // move; failures are reported with EXPECT and an early return, leaving the store unattached.
    explicit EngineRig(codec::Json move)
        : engine(test::DemoEngine::Scenario::Fixture,
                 {{"sessions", *codec::parseDocument(test::readFixture("resting-sessions.json").toStdString())},
                  {"move", move}}) {
        const auto address = engine.start();
        EXPECT_TRUE(address);
        if (!address)
            return;
        const auto client = AccountsAPI::create(*address);
        EXPECT_TRUE(client.ok());
        store.attach(client.value());
        EXPECT_TRUE(test::spinUntil([&] { return store.state().has_value(); }, 10s));
        // Sessions are loaded only after the page state has arrived.
        store.loadSessions();
        EXPECT_TRUE(test::spinUntil([&] { return store.asleep().has_value(); }, 10s));
    }

    std::shared_ptr<NativeMoveOperation> start(NativeResumeRequest request, AccountsMoveAsk ask) {
        auto operation = NativeMoveOperation::create(std::move(request));
        // The store is given a list holding just this operation, keyed by its request id, before
        // start sends anything.
        store.setMoveOperations({{operation->request().id(), operation}});
        operation->start(std::move(ask), store.api(), store);
        return operation;
    }
};

TEST(NativeMoveEngine, AMoveRunsToItsEndAndTheConversationRestsWhereItWent) {
    // Steps of 1200 ms keep the move running long enough to catch it with two steps or more.
    EngineRig rig(codec::Json{{"outcome", "moved"}, {"stepMs", 1200}});
    // An empty machine means rest-1 starts here.
    ASSERT_EQ(whereIs(rig.store, "rest-1"), QString());
    const auto operation = rig.start(NativeResumeRequest("claude", "rest-1", "Tidy the invoice exporter"),
                                     AccountsMoveAsk(AccountsMoveAsk::To{"claude", "rest-1", "studio", std::nullopt}));
    auto canvas = test::paper(ColorScheme::light);
    canvas->layout()->addWidget(new NativeMoveFollowUp(rig.store));
    canvas->layout()->addWidget(new NativeSurface(new NativeMoveProgressView(rig.store, operation)));
    // The accounts window as the application fills it: the row of the move above the home page.
    NativeAccountsSlots views;
    // Only the move follow-up slot is filled, enough to place the move row above the page.
    views.moveFollowUp = [](AccountsStore& store) { return new NativeMoveFollowUp(store); };
    NativeAccountsRoot window(&rig.store, std::move(views));
    KitEnvironment::setReduceMotion(&window, true);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(NativeAccountsRoot::kWidth, 560);
    window.show();
    window.reload();
    // The wait needs a state, a running phase and at least two steps before the images are taken.
    ASSERT_TRUE(test::spinUntil(
        [&] { return operation->state() && operation->state()->isRunning() && operation->state()->steps->size() >= 2; },
        10s));
    EXPECT_TRUE(operation->running());
    test::renderPng(*canvas, QStringLiteral("moves/engine-running"));
    const auto rows = window.findChildren<NativeMoveReturnButton*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0]->isVisibleTo(&window));
    // A smaller y in window coordinates puts the move row above the page.
    EXPECT_LT(rows[0]->mapTo(&window, QPoint()).y(), window.page()->mapTo(&window, QPoint()).y());
    window.grab().save(test::outputPath(QStringLiteral("moves/engine-window-running.png")));

    ASSERT_TRUE(test::spinUntil([&] { return !operation->running(); }, 10s));
    EXPECT_FALSE(operation->error());
    ASSERT_TRUE(operation->state()->result);
    EXPECT_EQ(operation->state()->result->outcome, QStringLiteral("moved"));
    EXPECT_EQ(operation->state()->result->machine, QStringLiteral("studio"));
    ASSERT_TRUE(rig.store.notice());
    EXPECT_EQ(rig.store.notice()->text, QStringLiteral("Déplacement terminé"));
    // The reloads read the conversation where it went.
    ASSERT_TRUE(test::spinUntil([&] { return whereIs(rig.store, "rest-1") == QString("studio"); }, 10s));
    test::renderPng(*canvas, QStringLiteral("moves/engine-result"));
    EXPECT_EQ(rig.store.moveOperations().size(), 1); // the finished move stays listed until it is closed
    window.grab().save(test::outputPath(QStringLiteral("moves/engine-window-result.png")));
    EXPECT_TRUE(rig.chimes.isEmpty());

    // And back again from there.
    const auto back = rig.start(NativeResumeRequest("claude", "rest-1", "Tidy the invoice exporter", QString("studio")),
                                AccountsMoveAsk(AccountsMoveAsk::From{"claude", "rest-1", "studio"}));
    // The second request names studio as its source and asks From it, so its id differs from the
    // first one's and the move brings rest-1 back here.
    ASSERT_TRUE(test::spinUntil([&] { return !back->running(); }, 10s));
    ASSERT_TRUE(test::spinUntil([&] { return whereIs(rig.store, "rest-1") == QString(); }, 10s));
}

TEST(NativeMoveEngine, TheScenarioPicksHowTheMoveEnds) {
    // The fixture page is in French: our own words and the engine's come in French.
    const struct {
        // Each row names a scenario, the notice text and whether it is an error, whether the
        // operation ends with a result, whether sessions are reloaded, and where rest-1 rests
        // afterwards.
        const char* name;
        codec::Json move;
        const char* notice;
        bool error;
        bool result;
        bool reloads;
        std::optional<QString> after; // where rest-1 rests once the move has ended
    } cases[] = {
        {"refused", {{"outcome", "refused"}}, "studio a refusé le déplacement.", true, false, false, QString()},
        {"the error phase",
         {{"outcome", "error"}, {"stepMs", 100}},
         "studio n’a pas pu prendre la conversation.",
         true,
         false,
         true,
         QString()},
        {"a hand-off that did not start",
         {{"outcome", "handed"}, {"stepMs", 0}},
         "Le déplacement n'a pas abouti",
         true,
         true,
         true,
         QString()},
        {"a hand-off that started",
         {{"outcome", "handed"}, {"started", true}, {"stepMs", 0}},
         "Déplacement terminé",
         false,
         true,
         true,
         QString("studio")},
        {"ordered",
         {{"outcome", "ordered"}, {"stepMs", 0}},
         "Déplacement demandé au terminal",
         false,
         true,
         true,
         QString("studio")},
        {"stopped",
         {{"outcome", "stopped"}, {"stepMs", 0}},
         "Le déplacement n'a pas abouti",
         true,
         true,
         true,
         QString()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh engine and store for each row, so reloads and notices never carry over.
        EngineRig rig(row.move);
        int sessionReloads = 0;
        // Connected after the rig's own first load, so only reloads that follow the move are
        // counted.
        QObject::connect(&rig.store, &AccountsStore::asleepChanged, [&] { ++sessionReloads; });
        const auto operation =
            rig.start(NativeResumeRequest("claude", "rest-1", "Tidy the invoice exporter"),
                      AccountsMoveAsk(AccountsMoveAsk::To{"claude", "rest-1", "studio", std::nullopt}));
        ASSERT_TRUE(test::spinUntil([&] { return !operation->running(); }, 10s));
        ASSERT_TRUE(test::spinUntil([&] { return rig.store.notice().has_value(); }, 10s));
        EXPECT_EQ(rig.store.notice()->text, QString::fromUtf8(row.notice));
        EXPECT_EQ(rig.store.notice()->error, row.error);
        // True only when a state arrived and it carries a result.
        EXPECT_EQ(operation->state() && operation->state()->result, row.result);
        // A move that ended reloads the resting sessions; a refused one reloads nothing (the refusal above came
        // after everything it would have done).
        if (row.reloads)
            ASSERT_TRUE(test::spinUntil([&] { return sessionReloads > 0; }, 10s));
        else
            EXPECT_EQ(sessionReloads, 0);
        // Empty means back here; studio means the move took it there.
        EXPECT_EQ(whereIs(rig.store, "rest-1"), row.after);
    }
}

TEST(NativeMoveEngine, AnAskTheServiceCannotReadIsRefusedWithItsReason) {
    // The sid nope is not in the fixture, so the engine refuses the ask with its own French
    // reason.
    EngineRig rig(codec::Json{{"outcome", "moved"}});
    const auto missing = rig.start(NativeResumeRequest("claude", "nope", "Nothing"),
                                   AccountsMoveAsk(AccountsMoveAsk::To{"claude", "nope", "studio", std::nullopt}));
    ASSERT_TRUE(test::spinUntil([&] { return missing->error().has_value(); }, 10s));
    EXPECT_EQ(*missing->error(), QStringLiteral("Aucune conversation au repos n’a cette session."));
    // An empty machine is refused by the service with status 400, whose text comes in English with
    // the status appended.
    const auto empty = rig.start(NativeResumeRequest("claude", "rest-1", "x"),
                                 AccountsMoveAsk(AccountsMoveAsk::To{"claude", "rest-1", "", std::nullopt}));
    ASSERT_TRUE(test::spinUntil([&] { return empty->error().has_value(); }, 10s));
    EXPECT_EQ(*empty->error(), QStringLiteral("A move needs a kind, a session and a computer. (400)"));
    // A ticket the service does not know answers null.
    std::optional<bool> known;
    // A coroutine lambda called on the spot asks the status of an unknown ticket and records
    // whether an ok answer holds a move; the test then waits for that record.
    [](std::shared_ptr<AccountsAPI> api, std::optional<bool>* out) -> QCoro::Task<> {
        auto asking = api->move(QStringLiteral("move-unknown"));
        const auto answer = co_await std::move(asking);
        if (answer.ok())
            out->emplace(answer.value().has_value());
    }(rig.store.api(), &known);
    ASSERT_TRUE(test::spinUntil([&] { return known.has_value(); }, 10s));
    EXPECT_FALSE(*known);
}

TEST(NativeMoveEngine, ThePanelListsComputersPlansAndMovesThere) {
    // Steps take no time and the scenario is live, which the plan for the move back reports below.
    EngineRig rig(codec::Json{{"outcome", "moved"}, {"stepMs", 0}, {"live", true}});
    NativeResumeFlow flow(rig.store, NativeResumeRequest("claude", "rest-1", "Tidy the invoice exporter"));
    flow.begin();
    // pulled marks that the machine list has been fetched, not just asked for.
    ASSERT_TRUE(test::spinUntil([&] { return flow.machines() && flow.machines()->pulled; }, 10s));
    QList<std::pair<QString, bool>> listed;
    for (const auto& machine : flow.machines()->machines)
        listed.append({machine.name, flow.canChoose(machine)});
    // attic is listed but cannot be chosen.
    EXPECT_EQ(listed,
              (QList<std::pair<QString, bool>>{{"studio", true}, {"lab", true}, {"mini", true}, {"attic", false}}));

    // Returns to the machine choice, picks a machine and waits for its plan to load, so each call
    // below plans for one machine from the same flow.
    const auto planFor = [&](const QString& machine) {
        flow.anotherComputer();
        flow.choose(machine);
        EXPECT_TRUE(test::spinUntil([&] { return !flow.loading(); }, 10s));
        return flow.plan();
    };
    // mini gives a plan that is not ok, with the code for a machine that has no signed-in account.
    const auto signIn = planFor("mini");
    ASSERT_FALSE(flow.error()) << flow.error()->toStdString();
    ASSERT_TRUE(signIn);
    EXPECT_FALSE(signIn->ok);
    EXPECT_EQ(signIn->code, QStringLiteral("no-signed-in-account"));
    // lab gives a plan with one refusal, and that refusal turns the action off.
    const auto refused = planFor("lab");
    ASSERT_TRUE(refused && refused->plan);
    EXPECT_EQ(refused->plan->refusals.size(), 1);
    EXPECT_FALSE(flow.actionEnabled());
    const auto ready = planFor("studio");
    ASSERT_TRUE(ready && ready->plan);
    // studio gives a plan of mode 0 into the account Work that carries the workspace.
    EXPECT_EQ(ready->plan->mode, 0);
    EXPECT_EQ(ready->plan->to.account, QStringLiteral("Work"));
    EXPECT_TRUE(ready->plan->carries.workspace);
    // Choosing codex turns the plan into a hand-off; claude is chosen again so the move below runs
    // as planned for claude.
    flow.chooseAgent("codex");
    ASSERT_TRUE(test::spinUntil([&] { return !flow.loading(); }, 10s));
    ASSERT_TRUE(flow.plan() && flow.plan()->plan);
    EXPECT_TRUE(flow.plan()->plan->isHandOff());
    flow.chooseAgent("claude");
    ASSERT_TRUE(test::spinUntil([&] { return !flow.loading(); }, 10s));

    flow.execute();
    ASSERT_TRUE(flow.operation());
    ASSERT_TRUE(test::spinUntil([&] { return whereIs(rig.store, "rest-1") == QString("studio"); }, 10s));
    EXPECT_TRUE(flow.offersMoveButtons());
    // Closing the panel after the move ends removes its operation from the store's list.
    flow.close();
    EXPECT_TRUE(rig.store.moveOperations().isEmpty());

    // And back: the plan says so, then the move brings it here.
    NativeResumeFlow back(rig.store, NativeResumeRequest("claude", "rest-1", "Tidy the invoice exporter", "studio"));
    // Begun with studio as its source, the flow comes straight to a plan that goes back, reporting
    // the scenario as live.
    back.begin();
    ASSERT_TRUE(test::spinUntil([&] { return back.plan().has_value(); }, 10s));
    ASSERT_TRUE(back.plan()->back);
    EXPECT_EQ(back.plan()->back->live, true);
    back.execute();
    ASSERT_TRUE(test::spinUntil([&] { return whereIs(rig.store, "rest-1") == QString(); }, 10s));
}

} // namespace
} // namespace ombrix
