/*
 * Drives the computers screen's flow against a StoreRig, whose fake transport returns queued
 * answers in order and whose clock the test moves by hand. Each test checks the requests the flow
 * sends and the state it shows. ComputersRig attaches the fixture page, pushes the computers route
 * and answers the first list load. Tests then queue answers before the call that uses them and
 * compare the paths sent after a mark. The link tests cover starting, once-a-second polling under
 * the navigation lock, cancelling, failures and leaving. The rest cover confirmations, the forget
 * name check, copying, status words and expiry lines.
 */
#include "accounts/secondary/NativeComputersFlow.h"

#include "ExpiryCheck.h"
#include "accounts/service/AccountsStoreRig.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::sentBody;
using test::StoreRig;

// Tests compare the sequence of these paths sent after a mark, to check which requests went out
// and in what order.
const QString kComputers = QStringLiteral("/api/accounts/computers");
const QString kLink = QStringLiteral("/api/accounts/link");
const QString kCancel = QStringLiteral("/api/accounts/link/cancel");
const QString kForget = QStringLiteral("/api/accounts/computer/forget");
const QString kDaemon = QStringLiteral("/api/accounts/daemon/start");

// kUp lists one computer, atelier with machine id m1, with the service up, and kDown lists none
// with it down. The forget tests confirm exactly atelier/m1, so kUp passes their name check.
const QByteArray kUp = R"({"daemon":{"up":true},"computers":[{"name":"atelier","machineId":"m1","reaches":true}]})";
const QByteArray kDown = R"({"daemon":{"up":false},"computers":[]})";
// A start reply with ticket t1 and the pending offering phase, which makes the flow poll and lock.
// kLinking is a still-pending poll answer, and kDone is the answer that ends the link.
const QByteArray kOffering =
    R"({"ok":true,"ticket":"t1","state":{"phase":"offering","link":"ombrix-link://sample-pair"}})";
const QByteArray kLinking = R"({"phase":"linking"})";
const QByteArray kDone = R"({"phase":"done","both":true,"name":"atelier"})";

// Returns the first id query value, or an empty string when there is none. It is used to check
// that a poll asks for ticket t1.
QString queryId(const AccountsTransportRequest& request) {
    for (const auto& [key, value] : request.query)
        if (key == QStringLiteral("id"))
            return value;
    return {};
}

// A store on the computers route with the fixture page, and a computers screen's flow on it, shown once and
// loaded with `computers`.
struct ComputersRig {
    StoreRig rig;
    // Held by pointer so the flow is built only after the store is attached and on the computers
    // route.
    std::unique_ptr<NativeComputersFlow> flow;

    // The answer is queued before shown(), so the load that showing starts takes it, and draining
    // lets the reply land before the test begins. french sets the page locale that notice texts
    // are compared in.
    explicit ComputersRig(const QByteArray& computers = kUp, bool french = false) {
        rig.attachWith(test::fixturePage([&](AccountsPageState& page) { page.locale = french ? "fr" : "en"; }));
        rig.store->push(AccountsRoute::computers());
        flow = std::make_unique<NativeComputersFlow>(*rig.store, std::nullopt);
        rig.transport->answer(200, computers);
        flow->shown();
        test::drainEvents();
    }
    // A mark is the number of requests sent so far, and pathsSince(mark) returns only those sent
    // after it.
    qsizetype mark() const { return rig.transport->requests().size(); }
    QList<QString> pathsSince(qsizetype from) const { return rig.paths().mid(from); }
    // Advancing the clock fires any due poll timer, and draining then delivers an answer that has
    // no delay.
    void pass(std::chrono::milliseconds by) {
        rig.clock->advance(by);
        test::drainEvents();
    }
    // One poll's pause at a time, each answer handled before the next pause.
    void passSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i)
            pass(1s);
    }
    // Starts a link that the service offers and leaves it pending.
    void offer() {
        rig.transport->answer(200, kOffering);
        flow->createLink();
        test::drainEvents();
    }
    // True while the store refuses to leave the route; the tests treat this as the link lock.
    bool blocked() const { return rig.store->navigationBlocked(); }
};

// The first load came from the rig's constructor. A failed reload still sends exactly one request
// and sets the error, while view() keeps the computer from the first load.
TEST(NativeComputersFlow, LoadsTheListAndKeepsItWhenALaterLoadFails) {
    ComputersRig r;
    ASSERT_TRUE(r.flow->view());
    EXPECT_TRUE(r.flow->serviceUp());
    EXPECT_EQ(r.flow->view()->computers.at(0).name, "atelier");
    // Makes the next single request fail.
    r.rig.transport->fail(1);
    const auto from = r.mark();
    test::finish(r.flow->load());
    EXPECT_EQ(r.pathsSince(from), QList<QString>{kComputers});
    EXPECT_TRUE(r.flow->error());
    EXPECT_EQ(r.flow->view()->computers.size(), 1) << "the last list stays";
    // A successful load leaves the error line alone.
    r.rig.transport->answer(200, kDown);
    test::finish(r.flow->load());
    EXPECT_FALSE(r.flow->serviceUp());
    EXPECT_TRUE(r.flow->error());
}

// After detach the flow has no client. load and createLink then send nothing, so no request
// follows the mark, working() stays false and no link appears.
TEST(NativeComputersFlow, WithoutAClientNothingIsSentOrChanged) {
    ComputersRig r;
    r.rig.store->detach();
    const auto from = r.mark();
    test::finish(r.flow->load());
    r.flow->createLink();
    test::drainEvents();
    EXPECT_TRUE(r.pathsSince(from).isEmpty());
    EXPECT_FALSE(r.flow->working());
    EXPECT_FALSE(r.flow->link());
}

// Creating posts to kLink with no body. Joining posts the pasted text under "link", trimmed as the
// rows below show.
TEST(NativeComputersFlow, CreatingSendsAnEmptyBodyAndJoiningSendsTheTrimmedLink) {
    {
        ComputersRig r;
        const auto from = r.mark();
        r.offer();
        const auto& start = r.rig.transport->requests().at(from);
        EXPECT_EQ(start.path, kLink);
        EXPECT_EQ(start.method, "POST");
        EXPECT_TRUE(sentBody(start).isEmpty());
    }
    const struct {
        QString pasted;
        QString sent;
    } rows[] = {
        {"ombrix-link://a b", "ombrix-link://a b"},
        {"  \n\tombrix-link://abc\r\n ", "ombrix-link://abc"},
        {QStringLiteral("\u00A0\u2028ombrix-link://x\u3000\u2029"), "ombrix-link://x"},
        {"\nombrix-link://in\nside\n", "ombrix-link://in\nside"},
    };
    for (const auto& row : rows) {
        ComputersRig r;
        r.flow->linkAComputer();
        r.flow->alreadyHaveLink();
        r.flow->setPasted(row.pasted);
        ASSERT_TRUE(r.flow->canJoin()) << row.pasted.toStdString();
        r.rig.transport->answer(200, kOffering);
        const auto from = r.mark();
        r.flow->joinLink();
        test::drainEvents();
        ASSERT_EQ(r.pathsSince(from).value(0), kLink);
        EXPECT_EQ(sentBody(r.rig.transport->requests().at(from)).value("link").toString(), row.sent);
        EXPECT_EQ(r.flow->pasted(), row.pasted) << "the field is never cleared";
        EXPECT_EQ(r.flow->entry(), ComputerLinkEntry::join) << "starting does not change the entry";
    }
}

// canCreate needs only the service up. canJoin also needs pasted text that is not all whitespace.
// joinLink sends a request exactly when canJoin holds, so a blank paste or a down service sends
// nothing.
TEST(NativeComputersFlow, LinkIsOfferedOnlyForAPastedLinkWithTheServiceUp) {
    const struct {
        QByteArray computers;
        QString pasted;
        bool canCreate;
        bool canJoin;
    } rows[] = {
        {kUp, "ombrix-link://a", true, true},     {kUp, "", true, false},
        {kUp, " \n\t\r\n", true, false},          {kUp, QStringLiteral("\u00A0\u2028"), true, false},
        {kDown, "ombrix-link://a", false, false},
    };
    for (const auto& row : rows) {
        ComputersRig r(row.computers);
        r.flow->setPasted(row.pasted);
        EXPECT_EQ(r.flow->canCreate(), row.canCreate) << row.pasted.toStdString();
        EXPECT_EQ(r.flow->canJoin(), row.canJoin) << row.pasted.toStdString();
        const auto from = r.mark();
        r.flow->joinLink();
        test::drainEvents();
        EXPECT_EQ(r.pathsSince(from).isEmpty(), !row.canJoin) << row.pasted.toStdString();
    }
}

// On a French page, a refusal's why text is shown as sent. Any other refusal, including an ok
// reply missing its ticket or its state, shows the English "Link refused". Afterwards the flow
// holds no link or ticket and is back on the choose entry.
TEST(NativeComputersFlow, ARefusedStartShowsItsReasonOrTheFixedEnglishText) {
    const struct {
        const char* reply;
        QString error;
    } rows[] = {
        {R"({"ok":false,"why":"The other computer said no."})", "The other computer said no."},
        {R"({"ok":false})", "Link refused"},
        {R"({"ok":true,"state":{"phase":"offering"}})", "Link refused"},
        {R"({"ok":true,"ticket":"t1"})", "Link refused"},
    };
    for (const auto& row : rows) {
        ComputersRig r(kUp, true);
        r.flow->linkAComputer();
        // The reply is held back one second, so the working, disabled and unlocked state can be
        // checked before passAnswerTime delivers it.
        r.rig.transport->answer(200, row.reply, 1s);
        r.flow->createLink();
        test::drainEvents();
        EXPECT_TRUE(r.flow->working());
        EXPECT_FALSE(r.flow->enabled());
        EXPECT_FALSE(r.blocked()) << "no lock while the start request runs";
        r.rig.passAnswerTime(1s);
        EXPECT_EQ(r.flow->error(), row.error) << row.reply;
        EXPECT_FALSE(r.flow->link()) << row.reply;
        EXPECT_FALSE(r.flow->ticket()) << row.reply;
        EXPECT_FALSE(r.flow->working()) << row.reply;
        EXPECT_FALSE(r.blocked()) << row.reply;
        EXPECT_EQ(r.flow->entry(), ComputerLinkEntry::choose) << row.reply;
    }
}

// An offering start stores ticket t1, and that ticket holds the route: back() stays on computers
// and shows the lock notice.
TEST(NativeComputersFlow, APendingLinkBlocksNavigationAndIsPolledOncePerSecondUntilDone) {
    ComputersRig r;
    const auto from = r.mark();
    r.offer();
    EXPECT_EQ(r.flow->ticket(), QStringLiteral("t1"));
    EXPECT_EQ(r.flow->link()->phase, "offering");
    EXPECT_TRUE(r.blocked());
    EXPECT_TRUE(r.flow->polling());
    EXPECT_TRUE(r.flow->holdsWork());

    // The store refuses to leave, with its notice.
    r.rig.store->back();
    EXPECT_EQ(r.rig.store->route(), AccountsRoute::computers());
    ASSERT_TRUE(r.rig.store->notice());
    EXPECT_EQ(r.rig.store->notice()->text, "Stop or finish the current link before leaving this view.");

    // A slow answer: the next request waits for it, however long it takes.
    r.rig.transport->answer(200, kLinking, 5s);
    // No poll goes out before a full second. At 999 ms only the start request has been sent; at
    // 1000 ms the GET for id t1 follows.
    r.pass(999ms);
    EXPECT_EQ(r.pathsSince(from).size(), 1);
    r.pass(1ms);
    ASSERT_EQ(r.pathsSince(from).size(), 2);
    EXPECT_EQ(r.rig.transport->last().method, "GET");
    EXPECT_EQ(queryId(r.rig.transport->last()), "t1");
    // The poll answer is delayed five seconds, and three seconds pass meanwhile with no second
    // poll, so polls never overlap.
    r.pass(3s);
    EXPECT_EQ(r.pathsSince(from).size(), 2) << "never two requests at once";
    r.rig.passAnswerTime(5s);
    EXPECT_EQ(r.flow->link()->phase, "linking");
    EXPECT_TRUE(r.blocked());

    // The done poll ends polling, and the flow then reloads the list, answered by kUp. The paths
    // therefore end with kComputers, and the ticket, lock and polling clear while the link keeps
    // showing done.
    r.rig.transport->answer(200, kDone);
    r.rig.transport->answer(200, kUp);
    r.pass(1s);
    EXPECT_EQ(r.pathsSince(from), (QList<QString>{kLink, kLink, kLink, kComputers}));
    EXPECT_EQ(r.flow->link()->phase, "done");
    EXPECT_FALSE(r.flow->ticket());
    EXPECT_FALSE(r.blocked());
    EXPECT_FALSE(r.flow->polling());
    EXPECT_FALSE(r.flow->holdsWork()) << "the link ended";
    r.pass(10s);
    EXPECT_EQ(r.pathsSince(from).size(), 4) << "no poll after the end";
}

// Error, stopped, the unknown phase pondering and a null body all end the link as done does. Each
// is followed by one list reload, a return to the choose entry, and no further polls.
TEST(NativeComputersFlow, APollResultOutsideThePendingPhasesEndsPollingAndFreesNavigation) {
    const struct {
        const char* poll;
        std::optional<QString> phase;
    } rows[] = {
        {R"({"phase":"error","text":"The link was malformed."})", "error"},
        {R"({"phase":"stopped"})", "stopped"},
        {R"({"phase":"pondering"})", "pondering"},
        {"null", std::nullopt},
    };
    for (const auto& row : rows) {
        ComputersRig r;
        r.flow->linkAComputer();
        r.offer();
        ASSERT_TRUE(r.blocked());
        r.rig.transport->answer(200, row.poll);
        r.rig.transport->answer(200, kUp);
        const auto from = r.mark();
        r.pass(1s);
        EXPECT_EQ(r.pathsSince(from), (QList<QString>{kLink, kComputers})) << row.poll;
        // Compares the phase shown, or nullopt when the null reply left no link at all.
        EXPECT_EQ(r.flow->link() ? std::optional(r.flow->link()->phase) : std::nullopt, row.phase) << row.poll;
        EXPECT_FALSE(r.blocked()) << row.poll;
        EXPECT_FALSE(r.flow->ticket()) << row.poll;
        EXPECT_EQ(r.flow->entry(), ComputerLinkEntry::choose) << row.poll;
        r.pass(5s);
        EXPECT_EQ(r.pathsSince(from).size(), 2) << row.poll;
    }
}

// A start whose state already reads done or error keeps its ticket and link for display, but never
// locks or polls. Five seconds later only the start request has been sent.
TEST(NativeComputersFlow, AStartAlreadyEndedShowsItAtOnceWithoutLockOrPolling) {
    for (const char* reply : {R"({"ok":true,"ticket":"t1","state":{"phase":"done","both":true}})",
                              R"({"ok":true,"ticket":"t1","state":{"phase":"error","text":"No."}})"}) {
        ComputersRig r;
        r.rig.transport->answer(200, reply);
        const auto from = r.mark();
        r.flow->createLink();
        test::drainEvents();
        r.pass(5s);
        EXPECT_EQ(r.pathsSince(from), QList<QString>{kLink}) << reply;
        EXPECT_TRUE(r.flow->link()) << reply;
        EXPECT_EQ(r.flow->ticket(), QStringLiteral("t1")) << reply;
        EXPECT_FALSE(r.blocked()) << reply;
        EXPECT_FALSE(r.flow->polling()) << reply;
    }
}

// Leaving during a two-second start changes the route and makes the flow inactive. When the reply
// arrives, the flow posts a cancel for its ticket t1 instead of showing the offer, and no poll
// follows.
TEST(NativeComputersFlow, AStartReplyAfterLeavingCancelsItsTicketAndShowsNothing) {
    ComputersRig r;
    r.rig.transport->answer(200, kOffering, 2s);
    const auto from = r.mark();
    r.flow->createLink();
    test::drainEvents();
    // Nothing holds the user back while the request runs.
    r.rig.store->back();
    EXPECT_NE(r.rig.store->route(), AccountsRoute::computers());
    EXPECT_FALSE(r.flow->active());
    r.rig.passAnswerTime(2s);
    EXPECT_EQ(r.pathsSince(from), (QList<QString>{kLink, kCancel}));
    EXPECT_EQ(sentBody(r.rig.transport->last()).value("ticket").toString(), "t1");
    EXPECT_FALSE(r.flow->link());
    EXPECT_FALSE(r.flow->ticket());
    EXPECT_FALSE(r.flow->working());
    EXPECT_FALSE(r.blocked());
    r.pass(5s);
    EXPECT_EQ(r.pathsSince(from).size(), 2);
}

// Hiding the store does not stop polling. Showing again loads the list while the link stays polled
// and locked.
TEST(NativeComputersFlow, ClosingThePopoverKeepsPollingAndShowingAgainLoads) {
    ComputersRig r;
    r.offer();
    r.rig.store->setVisible(false);
    r.rig.transport->answer(200, kLinking);
    const auto from = r.mark();
    r.pass(1s);
    EXPECT_EQ(r.pathsSince(from), QList<QString>{kLink});
    EXPECT_EQ(r.flow->link()->phase, "linking");
    r.rig.transport->answer(200, kUp);
    r.flow->shown();
    test::drainEvents();
    EXPECT_EQ(r.pathsSince(from), (QList<QString>{kLink, kComputers}));
    EXPECT_TRUE(r.flow->polling());
    EXPECT_TRUE(r.blocked());
}

// The load asked just before the screen showed, so that it opens with its answer, is that showing's own; the next
// showing loads again.
TEST(NativeComputersFlow, ALoadAskedBeforeTheScreenShowsIsItsShowingsOwn) {
    StoreRig rig;
    rig.attachWith(test::fixturePage([](AccountsPageState& page) { page.locale = "en"; }));
    rig.store->push(AccountsRoute::computers());
    NativeComputersFlow flow(*rig.store, std::nullopt);
    const qsizetype from = rig.transport->requests().size();
    rig.transport->answer(200, kUp);
    // prefetch loads the list before showing, and the following shown() sends nothing new because
    // that load counts as its own. The second shown() reloads and picks up kDown.
    flow.prefetch();
    test::drainEvents();
    ASSERT_TRUE(flow.view());
    flow.shown();
    test::drainEvents();
    EXPECT_EQ(rig.paths().mid(from), QList<QString>{kComputers});
    rig.transport->answer(200, kDown);
    flow.shown();
    test::drainEvents();
    EXPECT_EQ(rig.paths().mid(from), (QList<QString>{kComputers, kComputers}));
    EXPECT_FALSE(flow.serviceUp());
}

// A failed poll sets the error but keeps the lock and polling. The next successful poll clears the
// error.
TEST(NativeComputersFlow, AFailedPollShowsItsErrorAndPollingGoesOn) {
    ComputersRig r;
    r.offer();
    r.rig.transport->fail(1);
    r.pass(1s);
    ASSERT_TRUE(r.flow->error());
    EXPECT_TRUE(r.blocked());
    EXPECT_TRUE(r.flow->polling());
    r.rig.transport->answer(200, kLinking);
    r.pass(1s);
    EXPECT_FALSE(r.flow->error()) << "a successful poll clears the error";
    EXPECT_EQ(r.flow->link()->phase, "linking");
}

// Queues bound-1 failures, one success, then bound-1 more failures, and passes one second per
// answer. For a bound of 3 this is fail, fail, ok, fail, fail over five seconds, so the lock
// holds. One more failure makes bound in a row. That drops the ticket, link, polling and lock but
// keeps the error.
TEST(NativeComputersFlow, TheLockEndsAfterPollsHaveFailedWithoutABreakForTheBound) {
    ComputersRig r;
    r.offer();
    const int bound = NativeComputersFlow::kFailedPollLimit;
    // A success in between starts the count again.
    for (int i = 0; i < bound - 1; ++i)
        r.rig.transport->fail(1);
    r.rig.transport->answer(200, kLinking);
    for (int i = 0; i < bound - 1; ++i)
        r.rig.transport->fail(1);
    r.passSeconds(2 * bound - 1);
    EXPECT_TRUE(r.blocked()) << "never more than bound - 1 failures in a row yet";
    EXPECT_TRUE(r.flow->polling());
    r.rig.transport->fail(1);
    const auto from = r.mark();
    r.pass(1s);
    EXPECT_EQ(r.pathsSince(from), QList<QString>{kLink});
    EXPECT_FALSE(r.blocked());
    EXPECT_FALSE(r.flow->polling());
    EXPECT_FALSE(r.flow->ticket());
    EXPECT_FALSE(r.flow->link());
    EXPECT_TRUE(r.flow->error()) << "the error line stays";
    r.passSeconds(10);
    EXPECT_EQ(r.pathsSince(from).size(), 1);
    // Navigation works again.
    r.rig.store->back();
    EXPECT_NE(r.rig.store->route(), AccountsRoute::computers());
}

// Detaching the store's client, or attaching a new one, drops the pending ticket. The old
// transport gets no poll, and the new one sees at most its own page load.
TEST(NativeComputersFlow, TheLockEndsWhenTheStoreLetsItsClientGoOrTakesAnother) {
    for (const bool replace : {false, true}) {
        ComputersRig r;
        r.offer();
        // A second fake transport on the same answer clock, so the new client's requests are
        // counted apart from the rig's.
        auto other = std::make_shared<test::FakeAccountsTransport>(r.rig.answerClock);
        if (replace)
            r.rig.store->attach(r.rig.client(other));
        else
            r.rig.store->detach();
        test::drainEvents();
        const auto from = r.mark();
        r.pass(1s);
        EXPECT_TRUE(r.pathsSince(from).isEmpty()) << "the old engine's ticket is not asked for";
        EXPECT_TRUE(other->requests().size() <= 1) << "only the new client's own page load";
        EXPECT_FALSE(r.blocked()) << replace;
        EXPECT_FALSE(r.flow->polling()) << replace;
        EXPECT_FALSE(r.flow->ticket()) << replace;
    }
}

// cancelLink posts the ticket, then reads the link once more and reloads the list. The flow shows
// the state it read even though that state is still offering, and drops the ticket, polling and
// lock.
TEST(NativeComputersFlow, StopWaitingShowsTheStateAfterTheCancelEvenWhenStillPending) {
    ComputersRig r;
    r.offer();
    // The cancel reply is an empty object; the next answer is the link state read after it.
    r.rig.transport->answer(200, "{}");
    r.rig.transport->answer(200, R"({"phase":"offering","link":"ombrix-link://sample-pair"})");
    r.rig.transport->answer(200, kUp);
    const auto from = r.mark();
    test::finish(r.flow->cancelLink());
    EXPECT_EQ(r.pathsSince(from), (QList<QString>{kCancel, kLink, kComputers}));
    EXPECT_EQ(sentBody(r.rig.transport->requests().at(from)).value("ticket").toString(), "t1");
    EXPECT_EQ(r.flow->link()->phase, "offering");
    EXPECT_FALSE(r.flow->ticket());
    EXPECT_FALSE(r.flow->polling());
    EXPECT_FALSE(r.blocked());
    // A second stop has no ticket left to send.
    test::finish(r.flow->cancelLink());
    r.pass(5s);
    EXPECT_EQ(r.pathsSince(from).size(), 3);
}

// A failed cancel keeps ticket t1, the lock and polling. The next second's poll still goes out,
// and because it succeeds it clears the error.
TEST(NativeComputersFlow, AFailedStopLeavesTheLinkPendingAndPolled) {
    ComputersRig r;
    r.offer();
    r.rig.transport->fail(1);
    test::finish(r.flow->cancelLink());
    EXPECT_TRUE(r.flow->error());
    EXPECT_EQ(r.flow->ticket(), QStringLiteral("t1"));
    EXPECT_TRUE(r.blocked());
    EXPECT_TRUE(r.flow->polling());
    r.rig.transport->answer(200, kLinking);
    const auto from = r.mark();
    r.pass(1s);
    EXPECT_EQ(r.pathsSince(from), QList<QString>{kLink});
    EXPECT_FALSE(r.flow->error());
}

// Try again after a join that ended in error returns to the join entry, and the pasted text is
// kept as it was.
TEST(NativeComputersFlow, FinishAndTryAgainReturnToTheEntryScreens) {
    {
        ComputersRig r;
        r.flow->linkAComputer();
        r.flow->alreadyHaveLink();
        r.flow->setPasted(" ombrix-link://bad ");
        r.rig.transport->answer(200, R"({"ok":true,"ticket":"t1","state":{"phase":"error","text":"Malformed."}})");
        r.flow->joinLink();
        test::drainEvents();
        r.flow->tryAgain();
        EXPECT_FALSE(r.flow->link());
        EXPECT_EQ(r.flow->entry(), ComputerLinkEntry::join);
        EXPECT_EQ(r.flow->pasted(), " ombrix-link://bad ");
    }
    {
        // Shown from the design tools with an ended link: "Try again" leads to the choice.
        StoreRig rig;
        rig.attachWith(test::fixturePage());
        // The flow starts from a given stopped link with no ticket, so there is no join entry to
        // go back to.
        NativeComputersFlow flow(*rig.store, codec::decode<AccountsLinkState>(R"({"phase":"stopped"})"));
        flow.tryAgain();
        EXPECT_EQ(flow.entry(), ComputerLinkEntry::choose);
    }
    {
        ComputersRig r;
        r.flow->linkAComputer();
        r.rig.transport->answer(200, R"({"ok":true,"ticket":"t1","state":{"phase":"done","both":true}})");
        r.flow->createLink();
        test::drainEvents();
        r.rig.transport->answer(200, kUp);
        const auto from = r.mark();
        r.flow->finishLink();
        // Finish after a done link reloads the list once and returns to the list entry without a
        // lock.
        test::drainEvents();
        EXPECT_EQ(r.pathsSince(from), QList<QString>{kComputers});
        EXPECT_FALSE(r.flow->link());
        EXPECT_EQ(r.flow->entry(), ComputerLinkEntry::list);
        EXPECT_FALSE(r.blocked());
    }
}

// A refused create sets the error. Back to computers moves to the list entry, and Link a computer
// moves to the choose entry and clears the error.
TEST(NativeComputersFlow, EntryButtonsMoveBetweenScreensAndClearTheErrorAsTheySay) {
    ComputersRig r;
    r.rig.transport->answer(200, R"({"ok":false})");
    r.flow->linkAComputer();
    r.flow->createLink();
    test::drainEvents();
    ASSERT_TRUE(r.flow->error());
    r.flow->backToComputers();
    EXPECT_EQ(r.flow->entry(), ComputerLinkEntry::list);
    EXPECT_TRUE(r.flow->error()) << "Back to computers keeps the error";
    r.flow->linkAComputer();
    EXPECT_EQ(r.flow->entry(), ComputerLinkEntry::choose);
    EXPECT_FALSE(r.flow->error());
}

// The service forgets by name: a forget is sent only while the service still lists the confirmed computer, and no
// other, under that name, as it answers at the moment of the confirmation.
TEST(NativeComputersFlow, ConfirmingSendsTheNameShowsTheNoticeAndAlwaysReloads) {
    // A forget first reloads the list to check the name, so an extra kUp is queued before its
    // reply, while the service start goes straight out. Both reload afterwards, show a notice
    // whose error flag is the reply's ok negated, and play no chime.
    const struct {
        ComputerConfirmation confirmation;
        const char* reply;
        QString path;
        bool error;
    } rows[] = {
        {ComputerConfirmation::forget("atelier", "m1"), R"({"ok":true,"notice":"Forgotten."})", kForget, false},
        {ComputerConfirmation::forget("atelier", "m1"), R"({"ok":false,"notice":"No such computer."})", kForget, true},
        {ComputerConfirmation::daemon(), R"({"ok":true,"notice":"Service on."})", kDaemon, false},
    };
    for (const auto& row : rows) {
        ComputersRig r;
        r.flow->ask(row.confirmation);
        ASSERT_TRUE(r.flow->confirmation());
        const bool forget = row.path == kForget;
        if (forget)
            r.rig.transport->answer(200, kUp);
        r.rig.transport->answer(200, row.reply);
        r.rig.transport->answer(200, kUp);
        const auto from = r.mark();
        // The confirmation closes at once, before any request runs.
        r.flow->answer(true);
        EXPECT_FALSE(r.flow->confirmation());
        test::drainEvents();
        EXPECT_EQ(r.pathsSince(from),
                  forget ? (QList<QString>{kComputers, kForget, kComputers}) : (QList<QString>{kDaemon, kComputers}));
        if (forget) {
            // The forget request comes second after the mark, right after the checking list load.
            EXPECT_EQ(sentBody(r.rig.transport->requests().at(from + 1)).value("name").toString(), "atelier");
        }
        ASSERT_TRUE(r.rig.store->notice());
        EXPECT_EQ(r.rig.store->notice()->error, row.error);
        EXPECT_TRUE(r.rig.chimes.isEmpty());
    }
    // Nothing sent says why, or the user who confirmed would believe the computer forgotten.
    const struct {
        const char* name;
        QByteArray listed; // what the service lists when the forget is confirmed
        const char* english;
        const char* french;
    } others[] = {
        {"gone", R"({"daemon":{"up":true},"computers":[]})",
         "This computer is no longer linked: nothing was forgotten.",
         "Cet ordinateur n'est plus relié : rien n'a été oublié."},
        {"renamed", R"({"daemon":{"up":true},"computers":[{"name":"loft","machineId":"m1","reaches":true}]})",
         "This computer was renamed: nothing was forgotten.", "Cet ordinateur a changé de nom : rien n'a été oublié."},
        {"another of that name",
         R"({"daemon":{"up":true},"computers":[{"name":"atelier","machineId":"m7","reaches":true}]})",
         "This name now belongs to another computer: nothing was forgotten.",
         "Ce nom est maintenant celui d'un autre ordinateur : rien n'a été oublié."},
        {"another of that name, the computer renamed",
         R"({"daemon":{"up":true},"computers":[{"name":"loft","machineId":"m1","reaches":true},)"
         R"({"name":"atelier","machineId":"m7","reaches":true}]})",
         "This name now belongs to another computer: nothing was forgotten.",
         "Ce nom est maintenant celui d'un autre ordinateur : rien n'a été oublié."},
        {"two others of that name, the computer renamed",
         R"({"daemon":{"up":true},"computers":[{"name":"loft","machineId":"m1","reaches":true},)"
         R"({"name":"atelier","machineId":"m7","reaches":true},{"name":"atelier","machineId":"m8","reaches":true}]})",
         "This name now belongs to another computer: nothing was forgotten.",
         "Ce nom est maintenant celui d'un autre ordinateur : rien n'a été oublié."},
        {"a second of that name",
         R"({"daemon":{"up":true},"computers":[{"name":"atelier","machineId":"m1","reaches":true},)"
         R"({"name":"atelier","machineId":"m7","reaches":true}]})",
         "Another computer has the same name: nothing was forgotten. Rename one of them first.",
         "Un autre ordinateur porte le même nom : rien n'a été oublié. Renommez d'abord l'un d'eux."},
    };
    // Each listed state fails the check for atelier/m1: no computer at all, m1 under a new name,
    // the name held only by other ids, or atelier shared by m1 and another. The flow sends no
    // forget, shows the list it just loaded, and puts the matching error notice in the page's
    // language.
    for (const auto& other : others) {
        for (const bool french : {false, true}) {
            SCOPED_TRACE(std::string(other.name) + (french ? ", in French" : ", in English"));
            ComputersRig r(kUp, french);
            r.flow->ask(ComputerConfirmation::forget("atelier", "m1"));
            r.rig.transport->answer(200, other.listed);
            const auto from = r.mark();
            r.flow->answer(true);
            test::drainEvents();
            EXPECT_EQ(r.pathsSince(from), QList<QString>{kComputers}) << "forgot by a name that is not the computer's";
            EXPECT_FALSE(r.flow->confirmation());
            ASSERT_TRUE(r.flow->view());
            // The list shown must have as many computers as the listed reply holds.
            EXPECT_EQ(r.flow->view()->computers.size(),
                      QJsonDocument::fromJson(other.listed)["computers"].toArray().size())
                << "the list shown is not the service's";
            ASSERT_TRUE(r.rig.store->notice()) << "nothing says why nothing was forgotten";
            EXPECT_EQ(r.rig.store->notice()->text, QString::fromUtf8(french ? other.french : other.english));
            EXPECT_TRUE(r.rig.store->notice()->error);
        }
    }
    {
        // A list that does not come sends nothing either, and says so on the error line, not in a notice.
        ComputersRig r;
        r.flow->ask(ComputerConfirmation::forget("atelier", "m1"));
        r.rig.transport->fail(1);
        const auto from = r.mark();
        r.flow->answer(true);
        test::drainEvents();
        EXPECT_EQ(r.pathsSince(from), QList<QString>{kComputers});
        EXPECT_TRUE(r.flow->error());
        EXPECT_FALSE(r.rig.store->notice());
    }
    {
        // Cancelled: nothing is sent.
        ComputersRig r;
        r.flow->ask(ComputerConfirmation::daemon());
        const auto from = r.mark();
        r.flow->answer(false);
        test::drainEvents();
        EXPECT_FALSE(r.flow->confirmation());
        EXPECT_TRUE(r.pathsSince(from).isEmpty());
    }
    {
        // A failed request: the runner's error notice and chime, then the reload all the same.
        ComputersRig r;
        // The runner reports the failed service start with an error notice and exactly one chime.
        // The list reload still goes out, answered by kDown.
        r.flow->ask(ComputerConfirmation::daemon());
        r.rig.transport->fail(1);
        r.rig.transport->answer(200, kDown);
        const auto from = r.mark();
        r.flow->answer(true);
        test::drainEvents();
        EXPECT_EQ(r.pathsSince(from), (QList<QString>{kDaemon, kComputers}));
        EXPECT_TRUE(r.rig.store->notice()->error);
        EXPECT_EQ(r.rig.chimes.size(), 1);
    }
}

// With addresses hidden, the store masks the address inside the link for display, yet copyLink
// puts the unmasked text on the clipboard.
TEST(NativeComputersFlow, TheLinkIsCopiedRawWhileAddressesAreHidden) {
    StoreRig rig;
    rig.attachWith(test::fixturePage([](AccountsPageState& page) { page.emailsHidden = true; }));
    const QString raw = QStringLiteral("ombrix-link://pair?who=noa@sample.example");
    AccountsLinkState link;
    link.phase = QStringLiteral("offering");
    link.link = raw;
    NativeComputersFlow flow(*rig.store, link);
    EXPECT_NE(rig.store->display(raw), raw) << "shown masked";
    flow.copyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), raw);
}

// Without reached, the status is unverified whatever reaches says. Both true reads connected both
// ways, and any other mix reads one-way. Phases map case-sensitively: Done and the empty phase are
// unavailable, starting shares the linking class, and error and stopped are ended.
TEST(NativeComputersFlow, ReadsStatusWordsAndLinkClasses) {
    ComputersRig r;
    const struct {
        bool reaches;
        std::optional<bool> reached;
        QString word;
    } statuses[] = {
        {true, std::nullopt, "Return connection unverified"},
        {false, std::nullopt, "Return connection unverified"},
        {true, true, "Connected both ways"},
        {true, false, "One-way link"},
        {false, true, "One-way link"},
    };
    for (const auto& row : statuses) {
        AccountsComputerView computer{"atelier", "m1", row.reaches, row.reached, std::nullopt};
        EXPECT_EQ(r.flow->statusWord(computer), row.word);
    }
    using Class = NativeComputersFlow::LinkClass;
    const std::pair<QString, Class> classes[] = {
        {"offering", Class::offering}, {"starting", Class::linking}, {"linking", Class::linking},
        {"done", Class::done},         {"error", Class::ended},      {"stopped", Class::ended},
        {"Done", Class::unavailable},  {"", Class::unavailable},
    };
    for (const auto& [phase, expected] : classes) {
        AccountsLinkState state;
        state.phase = phase;
        EXPECT_EQ(NativeComputersFlow::linkClass(state), expected) << phase.toStdString();
    }
}

// Runs the shared expiry check, with its locales and edge moments, on the flow's expiry.
TEST(NativeComputersFlow, ExpiryTimesShowHoursAndMinutesEvenForMomentsNoCalendarHolds) {
    ComputersRig r;
    test::expectExpiryInHoursAndMinutes([&](double ms, const QLocale& locale) { return r.flow->expiry(ms, locale); });
}

} // namespace
} // namespace ombrix
