/*
 * Tests NativeMoveOperation alone, over a fake transport and a clock that moves only when told.
 * The tests cover what a start posts, when the status is polled and how each end becomes a notice.
 * They also cover what follows a refusal, missed statuses, a new client, the release of the last
 * holder and the loss of the store. Answers are queued on the transport before the action that
 * sends their request and are taken in order. Each test counts requests after a `before` taken
 * once attach has loaded the page, so paths are compared from the move's own start request on.
 */
#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/moves/NativeMoveWords.h"

#include "MoveTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::fixturePage;
using test::StoreRig;

// The start posts to the move path and each status poll GETs it, so statusRequests tells them
// apart by method.
const QString kPage = QStringLiteral("/api/accounts");
const QString kSessions = QStringLiteral("/api/accounts/sessions");
const QString kStart = QStringLiteral("/api/accounts/move");
// An empty sessions answer for the reload that follows an ended move.
const QByteArray kSessionsBody = R"({"at":1,"folders":0,"byAccount":{},"failures":[]})";

// Lets the event loop run what is ready; the clock does not move.
void drain() {
    // A fixed five passes let short chains of queued events settle; timers on the test clock stay
    // put.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A store on the fixture page in the given language, its first load done.
void attach(StoreRig& rig, bool french = false) {
    // Only the locale differs, fr_FR or en_US, which picks the language of notices.
    rig.attachWith(fixturePage([&](AccountsPageState& p) { p.locale = french ? "fr_FR" : "en_US"; }));
}

// The status requests sent so far.
int statusRequests(const StoreRig& rig) {
    int count = 0;
    for (const auto& request : rig.transport->requests())
        count += request.method == "GET" && request.path == kStart;
    return count;
}

// The paths sent after the first `skip` requests.
QList<QString> pathsAfter(const StoreRig& rig, qsizetype skip) { return rig.paths().mid(skip); }

// The id is kind, sid and source joined by colons: an empty source reads as none, and a colon
// inside the sid is kept as it is, so claude with sid a:b gives claude:a:b:.
TEST(NativeResumeRequest, IsKnownByKindSessionAndSourceAlone) {
    const struct {
        NativeResumeRequest request;
        const char* id;
    } cases[] = {
        {NativeResumeRequest("codex", "42", "Fix it"), "codex:42:"},
        {NativeResumeRequest("codex", "42", "Fix it", QStringLiteral("mini")), "codex:42:mini"},
        {NativeResumeRequest("claude", "a:b", "", QStringLiteral("")), "claude:a:b:"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.request.id(), QString::fromUtf8(row.id));
    // Equality ignores the title but not the source.
    EXPECT_EQ(NativeResumeRequest("codex", "42", "One title"), NativeResumeRequest("codex", "42", "Another title"));
    EXPECT_FALSE(NativeResumeRequest("codex", "42", "t") == NativeResumeRequest("codex", "42", "t", QString("mini")));
    NativeResumeRequest request("codex", "42", "t");
    // The id follows a later change to from, so it is worked out each time rather than fixed at
    // construction.
    request.from = QStringLiteral("studio");
    EXPECT_EQ(request.id(), QStringLiteral("codex:42:studio"));
}

TEST(NativeMoveOperation, AsksForTheStatusOneSecondAfterEachAnswerAndNeverTwiceAtOnce) {
    StoreRig rig;
    attach(rig);
    auto operation = NativeMoveOperation::create(test::codexForward());
    EXPECT_TRUE(operation->running()); // nothing asked yet: neither a state nor an error
    const auto before = rig.transport->requests().size();
    // The start answer is queued before start, which sends the POST that takes it.
    rig.transport->answer(200, test::startReply(test::running()));
    operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
    ASSERT_TRUE(test::spinUntil([&] { return operation->state().has_value(); }));
    EXPECT_EQ(pathsAfter(rig, before), QList<QString>{kStart});
    EXPECT_EQ(rig.transport->requests()[before].method, "POST");
    // The ask's empty last field is left out of the body.
    EXPECT_EQ(*rig.transport->requests()[before].body, R"({"kind":"codex","sid":"42","to":"mini"})");
    EXPECT_TRUE(operation->running());

    // At 999 ms nothing is asked; the first status goes exactly one second after the start answer.
    rig.clock->advance(999ms);
    drain();
    EXPECT_EQ(statusRequests(rig), 0);
    // The first status answer takes a while: the clock runs on meanwhile, and nothing more is asked.
    rig.transport->answer(200, test::moveState(test::running({"Copying", "Starting"})), 150ms);
    // The clock reaches one second, so the first status goes out with the ticket as its id and
    // waits on its 150 ms answer.
    rig.clock->advance(1ms);
    drain();
    ASSERT_EQ(statusRequests(rig), 1);
    EXPECT_EQ(rig.transport->last().query, (QList<std::pair<QString, QString>>{{"id", "t-1"}}));
    // Five seconds pass while that answer is out, yet no second status is sent, so one poll never
    // overlaps another.
    rig.clock->advance(5s);
    drain();
    EXPECT_EQ(statusRequests(rig), 1);
    // Delivers the delayed answer, whose two steps replace the state.
    rig.passAnswerTime(150ms);
    ASSERT_EQ(operation->state()->steps->size(), 2);
    // The next request goes one second after that answer, not after the clock's earlier moves.
    rig.transport->answer(200, test::moveState(test::ended(test::result("moved"))));
    // At 999 ms after that answer nothing is sent, though the clock moved far more before it.
    rig.clock->advance(999ms);
    drain();
    EXPECT_EQ(statusRequests(rig), 1);
    // The ended answer queued above, then these two, serve the status due at one second and the
    // sessions and page reloads it causes.
    rig.transport->answer(200, kSessionsBody);
    rig.transport->answer(200, test::json(fixturePage()));
    rig.clock->advance(1ms);
    // before + 5 counts the start, two statuses and the two reloads.
    ASSERT_TRUE(test::spinUntil([&] { return rig.paths().size() == before + 5; }));
    EXPECT_EQ(pathsAfter(rig, before), (QList<QString>{kStart, kStart, kStart, kSessions, kPage}));
    EXPECT_FALSE(operation->running());
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("Move finished"));
    // A finished move leaves no wait of its own behind (the one left clears the notice), and asks nothing more.
    EXPECT_EQ(rig.clock->pending(), 1);
    // The one timer left is the notice's; ten more seconds send nothing.
    rig.clock->advance(10s);
    drain();
    EXPECT_EQ(rig.paths().size(), before + 5);
    EXPECT_TRUE(rig.chimes.isEmpty());
}

TEST(NativeMoveOperation, AnEndedMoveReportsByItsLastStateThenReloadsSessionsAndPage) {
    // Builds a handed result whose started flag is absent, false or true.
    auto handed = [](std::optional<bool> started) {
        auto made = test::result("handed");
        made.started = started;
        return made;
    };
    AccountsMoveState errorWithText;
    errorWithText.phase = "error";
    errorWithText.text = QStringLiteral("mini is asleep");
    AccountsMoveState errorWithout;
    errorWithout.phase = "error";
    AccountsMoveState endedBare;
    endedBare.phase = "done";
    // Each row is one last state with the expected notice, or none, and whether it is an error;
    // the rows show that outcome words and the phase word are compared exactly, and that an
    // unknown outcome reads as finished.
    const struct {
        const char* name;
        AccountsMoveState state;
        bool french;
        const char* notice; // null: none
        bool error;
    } cases[] = {
        {"error phase with text", errorWithText, false, "mini is asleep", true},
        {"error phase without text, in French too", errorWithout, true, "Move failed", true},
        {"handed, started absent", test::ended(handed(std::nullopt)), false, "The move did not complete", true},
        {"handed, started false", test::ended(handed(false)), true, "Le déplacement n'a pas abouti", true},
        {"handed, started", test::ended(handed(true)), false, "Move finished", false},
        {"ordered", test::ended(test::result("ordered")), false, "Move requested in the terminal", false},
        {"ordered, in French", test::ended(test::result("ordered")), true, "Déplacement demandé au terminal", false},
        {"stopped", test::ended(test::result("stopped")), false, "The move did not complete", true},
        {"moved", test::ended(test::result("moved")), true, "Déplacement terminé", false},
        {"back", test::ended(test::result("back")), false, "Move finished", false},
        {"an outcome this build does not know", test::ended(test::result("teleported")), false, "Move finished", false},
        {"outcome words are exact", test::ended(test::result("Stopped")), false, "Move finished", false},
        {"an ended state without a result", endedBare, false, nullptr, false},
        {"a phase word that is not exactly running ends the move", test::ended(test::result("moved"), "Running"), false,
         "Move finished", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        attach(rig, row.french);
        // Any notice from the attach is cleared so only the move's own notice is checked.
        rig.store->setNotice(std::nullopt);
        const auto before = rig.transport->requests().size();
        // The start reply already carries the end: nothing is polled.
        rig.transport->answer(200, test::startReply(row.state));
        // Queued after the start answer, these serve the sessions and page reloads in that order.
        rig.transport->answer(200, kSessionsBody);
        rig.transport->answer(200, test::json(fixturePage()));
        auto operation = NativeMoveOperation::create(test::codexForward());
        operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
        ASSERT_TRUE(test::spinUntil([&] { return rig.paths().size() == before + 3; }));
        EXPECT_EQ(pathsAfter(rig, before), (QList<QString>{kStart, kSessions, kPage}));
        // No wait is left but the one that clears a notice that is not an error.
        EXPECT_EQ(rig.clock->pending(), row.notice && !row.error ? 1 : 0);
        EXPECT_FALSE(operation->running());
        // A move that ended on the service is no error of the operation, even when its notice is
        // one.
        EXPECT_FALSE(operation->error());
        EXPECT_TRUE(rig.store->asleep().has_value());
        if (row.notice) {
            ASSERT_TRUE(rig.store->notice());
            EXPECT_EQ(rig.store->notice()->text, QString::fromUtf8(row.notice));
            EXPECT_EQ(rig.store->notice()->error, row.error);
        } else {
            EXPECT_FALSE(rig.store->notice());
        }
        EXPECT_TRUE(rig.chimes.isEmpty());
    }
}

TEST(NativeMoveOperation, ARefusedOrFailedStartShowsItsErrorAndReloadsNothing) {
    // This reply is ok with a state but no ticket, so its why becomes the error.
    AccountsMoveReply withoutTicket;
    withoutTicket.ok = true;
    withoutTicket.state = test::running();
    withoutTicket.why = QStringLiteral("No ticket for you");
    // This reply is ok with a ticket but no state, which falls back to the generic refusal.
    AccountsMoveReply withoutState;
    withoutState.ok = true;
    withoutState.ticket = QStringLiteral("t-1");
    // This reply is not ok and gives a reason.
    AccountsMoveReply refused;
    refused.why = QStringLiteral("mini refused the move");
    const auto encoded = [](const AccountsMoveReply& reply) { return QByteArray::fromStdString(codec::encode(reply)); };
    const struct {
        const char* name;
        int status;
        QByteArray body;
        bool french;
        const char* error;
    } cases[] = {
        {"refused with a reason", 200, encoded(refused), false, "mini refused the move"},
        {"refused without a reason, in French too", 200, R"({"ok":false})", true, "Move refused"},
        {"ok without a ticket", 200, encoded(withoutTicket), false, "No ticket for you"},
        {"ok without a state", 200, encoded(withoutState), false, "Move refused"},
        {"the service refuses the request", 400, R"({"error":"A move names either \"to\" or \"from\"."})", false,
         "A move names either \"to\" or \"from\". (400)"},
        {"an unreadable reply", 200, R"({"ticket":3})", false, "The accounts service returned an unreadable response."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        attach(rig, row.french);
        const auto before = rig.transport->requests().size();
        // Each row queues a single answer; nothing else is ever asked for.
        rig.transport->answer(row.status, row.body);
        auto operation = NativeMoveOperation::create(test::codexForward());
        operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
        ASSERT_TRUE(test::spinUntil([&] { return operation->error().has_value(); }));
        EXPECT_EQ(*operation->error(), QString::fromUtf8(row.error));
        EXPECT_FALSE(operation->state());
        EXPECT_FALSE(operation->running());
        ASSERT_TRUE(rig.store->notice());
        EXPECT_EQ(rig.store->notice()->text, QString::fromUtf8(row.error));
        EXPECT_TRUE(rig.store->notice()->error);
        // Five seconds later still nothing more has been sent and no timer waits, so a refused
        // start neither polls nor reloads.
        rig.clock->advance(5s);
        drain();
        EXPECT_EQ(pathsAfter(rig, before), QList<QString>{kStart});
        EXPECT_EQ(rig.clock->pending(), 0);
        EXPECT_TRUE(rig.chimes.isEmpty());
    }
    // A transport failure reads as the client's text.
    StoreRig rig;
    attach(rig);
    // On a transport failure the error is whatever text the client gives, checked only for being
    // non-empty and matching the notice.
    rig.transport->fail(-1004);
    auto operation = NativeMoveOperation::create(test::codexForward());
    operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
    ASSERT_TRUE(test::spinUntil([&] { return operation->error().has_value(); }));
    EXPECT_EQ(rig.store->notice()->text, *operation->error());
    EXPECT_FALSE(operation->error()->isEmpty());
    // Without a client the move is refused at once instead of staying "starting".
    auto orphan = NativeMoveOperation::create(test::codexForward());
    // A null client refuses the move within start itself, with no request and no wait.
    orphan->start(test::forwardAsk(), nullptr, *rig.store);
    EXPECT_EQ(orphan->error(), std::optional<QString>("Move refused"));
    EXPECT_FALSE(orphan->running());
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("Move refused"));
}

TEST(NativeMoveOperation, StartsOnceEver) {
    StoreRig rig;
    attach(rig);
    const auto before = rig.transport->requests().size();
    rig.transport->answer(200, test::startReply(test::running()));
    auto operation = NativeMoveOperation::create(test::codexForward());
    operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
    // started is true as soon as start is called, before any answer.
    EXPECT_TRUE(operation->started());
    // A second start while the first is out sends nothing.
    operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
    ASSERT_TRUE(test::spinUntil([&] { return operation->state().has_value(); }));
    rig.transport->answer(200, test::moveState(test::ended(test::result("moved"))));
    rig.clock->advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return !operation->running(); }));
    // before + 4 counts the start, one status and the two reloads.
    ASSERT_TRUE(test::spinUntil([&] { return rig.paths().size() == before + 4; }));
    // Starting again after the end sends nothing either.
    operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
    rig.clock->advance(5s);
    drain();
    EXPECT_EQ(pathsAfter(rig, before), (QList<QString>{kStart, kStart, kSessions, kPage}));
}

TEST(NativeMoveOperation, AMissedStatusKeepsTheStateAndTheNextAnswerClearsIt) {
    StoreRig rig;
    attach(rig, true);
    rig.transport->answer(200, test::startReply(test::running()));
    auto operation = NativeMoveOperation::create(test::codexForward());
    operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
    ASSERT_TRUE(test::spinUntil([&] { return operation->state().has_value(); }));
    // A null status answer is a miss: the state is kept and the error is set.
    rig.transport->answer(200, "null");
    rig.clock->advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return operation->error().has_value(); }));
    // English in every language.
    EXPECT_EQ(*operation->error(), QStringLiteral("Move status unavailable"));
    EXPECT_TRUE(operation->state()->isRunning());
    EXPECT_TRUE(operation->running());
    // A failure is a miss too; its error replaces the earlier text.
    rig.transport->fail(-1004);
    rig.clock->advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return statusRequests(rig) == 2; }));
    drain();
    EXPECT_NE(*operation->error(), QStringLiteral("Move status unavailable"));
    EXPECT_TRUE(operation->running());
    EXPECT_FALSE(rig.store->notice()); // a miss is no notice
    // A readable status clears the error and replaces the state.
    rig.transport->answer(200, test::moveState(test::running({"a", "b"})));
    rig.clock->advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return !operation->error().has_value(); }));
    EXPECT_EQ(operation->state()->steps->size(), 2);
    EXPECT_TRUE(operation->running());
    rig.transport->answer(200, test::moveState(test::ended(test::result("moved"))));
    rig.clock->advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return !operation->running() && rig.clock->pending() == 0; }));
}

TEST(NativeMoveOperation, AMoveWhoseStatusStaysMissingIsGivenUpWithItsReloads) {
    StoreRig rig;
    attach(rig);
    const auto before = rig.transport->requests().size();
    rig.transport->answer(200, test::startReply(test::running()));
    auto operation = NativeMoveOperation::create(test::codexForward());
    operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
    ASSERT_TRUE(test::spinUntil([&] { return operation->state().has_value(); }));
    // Ten misses, then an answer: the run of misses starts again.
    for (int i = 0; i < 10; ++i) {
        // Ten null answers arrive, one a second.
        rig.transport->answer(200, "null");
        rig.clock->advance(1s);
        drain();
    }
    // A readable answer after them sets the run of misses back to zero.
    rig.transport->answer(200, test::moveState(test::running()));
    rig.clock->advance(1s);
    drain();
    EXPECT_FALSE(operation->error());
    // Then a run of misses, nulls and failures mixed, one short of the bound: still followed.
    for (int i = 0; i < NativeMoveOperation::kMissesBeforeLost - 1; ++i) {
        // Odd passes fail and even ones answer null; both kinds count toward the same run.
        if (i % 2)
            rig.transport->fail(-1004);
        else
            rig.transport->answer(200, "null");
        rig.clock->advance(1s);
        drain();
    }
    EXPECT_TRUE(operation->running());
    EXPECT_FALSE(operation->lost());
    EXPECT_FALSE(rig.store->notice());
    // The last miss of the run gives the move up: the notice, then the reloads.
    rig.transport->answer(200, "null");
    // With the final null queued, these answer the reloads that giving up sends.
    rig.transport->answer(200, kSessionsBody);
    rig.transport->answer(200, test::json(fixturePage()));
    rig.clock->advance(1s);
    // 1 + 41 + 2 is the start, the statuses and the two reloads; the statuses are 10 misses, one
    // answer, kMissesBeforeLost - 1 misses and the last one, which sums to 41 only when the bound
    // is 30.
    ASSERT_TRUE(test::spinUntil([&] { return rig.paths().size() == before + 1 + 41 + 2; }));
    EXPECT_TRUE(operation->lost());
    EXPECT_FALSE(operation->running());
    EXPECT_EQ(*operation->error(), QStringLiteral("Move status unavailable"));
    EXPECT_TRUE(operation->state()->isRunning()); // the last state reported stays as it was
    ASSERT_TRUE(rig.store->notice());
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("Move status unavailable"));
    EXPECT_TRUE(rig.store->notice()->error);
    EXPECT_EQ(pathsAfter(rig, rig.paths().size() - 2), (QList<QString>{kSessions, kPage}));
    // The error notice sets no timer, and nothing more is polled over the next minute.
    EXPECT_EQ(rig.clock->pending(), 0);
    rig.clock->advance(1min);
    drain();
    EXPECT_EQ(rig.paths().size(), before + 1 + 41 + 2);
}

TEST(NativeMoveOperation, AnotherClientEndsTheMoveBeforeItsTicketGoesToTheNewPort) {
    StoreRig rig;
    attach(rig);
    rig.transport->answer(200, test::startReply(test::running()));
    auto operation = NativeMoveOperation::create(test::codexForward());
    operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
    ASSERT_TRUE(test::spinUntil([&] { return operation->state().has_value(); }));
    const auto oldRequests = rig.transport->requests().size();

    // A second transport stands in for a client on a new port; attaching it makes the store load
    // the page there first.
    auto fresh = std::make_shared<test::FakeAccountsTransport>();
    fresh->answer(200, test::json(fixturePage()));
    rig.store->attach(rig.client(fresh));
    ASSERT_TRUE(test::spinUntil([&] { return fresh->requests().size() == 1; }));
    fresh->answer(200, kSessionsBody);
    fresh->answer(200, test::json(fixturePage()));
    // One second later, when the next status was due, the operation gives the move up instead of
    // polling, and the reloads go to the new client.
    rig.clock->advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return fresh->requests().size() == 3; }));
    // No status request anywhere: not to the old port, and the ticket never reaches the new one.
    EXPECT_EQ(rig.transport->requests().size(), oldRequests);
    EXPECT_EQ(fresh->requests()[1].path, kSessions);
    EXPECT_EQ(fresh->requests()[2].path, kPage);
    // The move is lost, with the same notice as a run of misses.
    EXPECT_TRUE(operation->lost());
    EXPECT_FALSE(operation->running());
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("Move status unavailable"));
    EXPECT_TRUE(rig.store->notice()->error);
    EXPECT_EQ(rig.clock->pending(), 0);
}

TEST(NativeMoveOperation, ReleasedByEveryoneButItsMoveItGoesOnToItsEnd) {
    StoreRig rig;
    attach(rig);
    rig.transport->answer(200, test::startReply(test::running()));
    std::weak_ptr<NativeMoveOperation> watched;
    {
        // The only strong holder leaves this scope just after start.
        auto operation = NativeMoveOperation::create(test::codexForward());
        watched = operation;
        operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
    }
    // The running move keeps the operation alive on its own.
    ASSERT_FALSE(watched.expired());
    ASSERT_TRUE(test::spinUntil([&] { return watched.lock()->state().has_value(); }));
    rig.transport->answer(200, test::moveState(test::ended(test::result("moved"))));
    rig.transport->answer(200, kSessionsBody);
    rig.transport->answer(200, test::json(fixturePage()));
    rig.clock->advance(1s);
    // After the end and its reloads, the operation is freed.
    ASSERT_TRUE(test::spinUntil([&] { return watched.expired(); }));
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("Move finished"));
    EXPECT_EQ(rig.paths().mid(rig.paths().size() - 2), (QList<QString>{kSessions, kPage}));
}

TEST(NativeMoveOperation, WithTheStoreGoneTheMoveEndsSilently) {
    for (const bool duringRequest : {false, true}) {
        SCOPED_TRACE(duringRequest ? "during a status request" : "during the pause");
        StoreRig rig;
        attach(rig);
        rig.transport->answer(200, test::startReply(test::running()));
        auto operation = NativeMoveOperation::create(test::codexForward());
        operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
        ASSERT_TRUE(test::spinUntil([&] { return operation->state().has_value(); }));
        // In the second pass the ended answer is held for 50 ms, so the store goes while that
        // status is still out.
        if (duringRequest) {
            rig.transport->answer(200, test::moveState(test::ended(test::result("moved"))), 50ms);
            rig.clock->advance(1s);
            ASSERT_TRUE(test::spinUntil([&] { return statusRequests(rig) == 1; }));
        }
        const auto sent = rig.transport->requests().size();
        // With the store gone, three seconds and the late answer send nothing and leave no timer.
        rig.store.reset();
        rig.clock->advance(3s);
        rig.passAnswerTime(50ms);
        EXPECT_EQ(rig.transport->requests().size(), sent);
        EXPECT_EQ(rig.clock->pending(), 0);
        // What it had shown stays as it was: the move's own fields are not reset.
        EXPECT_TRUE(operation->state()->isRunning());
    }
}

// running() holds only while the last phase is exactly running, or while the start has not yet
// answered.
TEST(NativeMoveOperation, RunningIsTheLastPhaseExactlyOrAStartStillOut) {
    const struct {
        const char* name;
        const char* start; // the start reply's body
        bool running;
    } cases[] = {
        {"running", R"({"ok":true,"ticket":"t","state":{"phase":"running"}})", true},
        {"phase in capitals", R"({"ok":true,"ticket":"t","state":{"phase":"RUNNING"}})", false},
        {"error", R"({"ok":true,"ticket":"t","state":{"phase":"error"}})", false},
        {"refused", R"({"ok":false})", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        attach(rig);
        rig.transport->answer(200, row.start);
        auto operation = NativeMoveOperation::create(test::codexForward());
        operation->start(test::forwardAsk(), rig.store->api(), *rig.store);
        // Waits for either outcome of the start: a state or an error.
        ASSERT_TRUE(test::spinUntil([&] { return operation->state() || operation->error(); }));
        EXPECT_EQ(operation->running(), row.running);
        // Every move is followed to its end, so none is left waiting on the clock.
        if (row.running) {
            // Running rows are answered with an end, so the operation stops polling before the rig
            // is gone.
            rig.transport->answer(200, test::moveState(test::ended(test::result("moved"))));
            rig.clock->advance(1s);
        }
        ASSERT_TRUE(test::spinUntil([&] { return !operation->running() && rig.clock->pending() == 0; }));
        drain();
    }
}

// changed fires once for setReviewed; the operation was never started, and its id has an empty
// source.
TEST(NativeMoveOperation, SignalsEveryChangeAndKeepsTheReviewedMark) {
    auto operation = NativeMoveOperation::create(test::codexForward());
    int changes = 0;
    QObject::connect(operation.get(), &NativeMoveOperation::changed, [&] { ++changes; });
    EXPECT_FALSE(operation->reviewed());
    operation->setReviewed(true);
    EXPECT_TRUE(operation->reviewed());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(operation->request().id(), QStringLiteral("codex:42:"));
    EXPECT_FALSE(operation->started());
}

} // namespace
} // namespace ombrix
