/*
 * Tests of AccountsStore loading, polling, session loads and notices, each on a fresh StoreRig.
 * The fake transport hands out queued answers in order, each after its own delay on the answer
 * clock. The store's own waits (polling, notice clearing, actions that sleep) run on a second
 * hand-moved clock, so each kind of time can be moved on its own. Each test queues answers first,
 * then attaches, loads or shows the popover, moves one of the clocks and checks the held page, the
 * loading indicator, the notice, the chimes and the requests sent. The generation, read through
 * the probe, shows whether a load was started at all.
 */
#include "AccountsStoreRig.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::finish;
using test::fixturePage;
using test::json;
using test::StoreRig;

// A refusal body; with status 503 the expected notice is its error text with the status in
// parentheses, as in kRefusalText.
const QByteArray kRefusal = R"({"error":"service asleep"})";
const QString kRefusalText = QStringLiteral("service asleep (503)");

// Each row is the answer to the first load made by attach: `taken` says whether a page is held
// afterwards, `notice` the error text expected. A body whose view is an empty object counts as
// unreadable, not as a page.
TEST(AccountsStoreLoad, AttachLoadsThePageAndFailuresBecomeErrorNotices) {
    const struct {
        const char* name;
        int status;
        QByteArray body;
        bool taken;
        const char* notice; // null: none
    } cases[] = {
        {"page", 200, json(fixturePage()), true, nullptr},
        {"refused", 503, kRefusal, false, "service asleep (503)"},
        {"unreadable", 200, R"({"view":{}})", false, "The accounts service returned an unreadable response."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        // The answer comes 20 ms of answer time after the request, so the indicator can be checked
        // on both sides of that moment.
        rig.transport->answer(row.status, row.body, 20ms);
        test::SignalCount stateSpy(rig.store.get(), &AccountsStore::stateChanged);
        rig.store->attach(rig.client());
        // A first load, made while no page is held, shows the loading indicator.
        EXPECT_TRUE(rig.store->loading());
        // At 19 ms the answer has not come and the indicator must still be on; the next
        // millisecond delivers it.
        rig.passAnswerTime(19ms);
        EXPECT_TRUE(rig.store->loading());
        rig.passAnswerTime(1ms);
        // Handling the answer can take further turns of the event loop, so the test waits for the
        // indicator to clear rather than checking it at once.
        ASSERT_TRUE(test::spinUntil([&] { return !rig.store->loading(); }));
        EXPECT_EQ(rig.paths(), QList<QString>{QStringLiteral("/api/accounts")});
        EXPECT_EQ(rig.store->state().has_value(), row.taken);
        // stateChanged fires once for an accepted page and not at all for a failed or unreadable
        // one.
        EXPECT_EQ(stateSpy.count(), row.taken ? 1 : 0);
        if (row.notice) {
            ASSERT_TRUE(rig.store->notice().has_value());
            EXPECT_EQ(rig.store->notice()->text, QString::fromUtf8(row.notice));
            EXPECT_TRUE(rig.store->notice()->error);
            EXPECT_TRUE(rig.chimes.isEmpty()); // a load plays nothing
        } else {
            EXPECT_FALSE(rig.store->notice().has_value());
        }
    }
}

// Once a page is held, a load does not raise the indicator, and a failed load keeps that page
// while showing the error. The body gives its reason under "why" rather than "error", and the
// expected text is still that reason followed by the status.
TEST(AccountsStoreLoad, LaterLoadsKeepTheLoadingIndicatorOffAndAFailureKeepsThePage) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    rig.transport->answer(500, R"({"why":"boom"})", 20ms);
    rig.store->load();
    EXPECT_FALSE(rig.store->loading());
    rig.passAnswerTime(20ms);
    ASSERT_TRUE(test::spinUntil([&] { return rig.store->notice().has_value(); }));
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("boom (500)"));
    EXPECT_TRUE(rig.store->state().has_value());
    EXPECT_FALSE(rig.store->loading());
}

// Two refused loads: without a client a load sends nothing and leaves the generation at 0; while
// an action runs a load is refused too.
TEST(AccountsStoreLoad, WithoutClientOrWhileBusyALoadChangesNothing) {
    StoreRig rig;
    finish(rig.store->load());
    EXPECT_EQ(rig.generation(), 0);
    EXPECT_FALSE(rig.store->loading());
    EXPECT_TRUE(rig.transport->requests().isEmpty());

    rig.attachWith(fixturePage());
    // Hold an action open, then ask for a load.
    bool release = false;
    std::optional<bool> ran;
    // The action sleeps in 1 s steps on the store clock until `release` is set, which keeps the
    // store busy; keep stores the action's result in `ran`.
    test::keep(rig.store->perform([&](std::shared_ptr<AccountsAPI>) -> QCoro::Task<AccountsActionOutcome> {
        while (!release)
            co_await rig.clock->sleep(1s, {});
        co_return AccountsActionOutcome();
    }),
               &ran);
    ASSERT_TRUE(rig.store->busy());
    const qint64 generation = rig.generation();
    const auto requests = rig.transport->requests().size();
    // The indicator is set by hand so the test can see that the refused load leaves it as it was
    // instead of clearing it.
    rig.store->setLoading(true);
    finish(rig.store->load());
    EXPECT_EQ(rig.generation(), generation);
    EXPECT_TRUE(rig.store->loading());
    EXPECT_EQ(rig.transport->requests().size(), requests);
    EXPECT_FALSE(rig.store->notice().has_value());
    release = true;
    // One second wakes the sleeping action, which now sees `release`, ends, and reports true.
    rig.clock->advance(1s);
    EXPECT_EQ(ran, std::optional<bool>(true));
    EXPECT_FALSE(rig.store->busy());
}

TEST(AccountsStoreLoad, OnlyTheNewestLoadTakesItsAnswer) {
    // The first load's answer is dropped whether it arrives before or after the second's, and whether it is a page
    // or a failure.
    const struct {
        const char* name;
        std::chrono::milliseconds firstDelay;
        int firstStatus;
    } cases[] = {
        {"first arrives last", 80ms, 200},
        {"first arrives first", 10ms, 200},
        {"first fails last", 80ms, 503},
        {"first fails first", 10ms, 503},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        const auto first = fixturePage([](AccountsPageState& page) { page.locale = QStringLiteral("first"); });
        const auto second = fixturePage([](AccountsPageState& page) { page.locale = QStringLiteral("second"); });
        // The first answer queued goes to the load made by attach, the second to the explicit load
        // at 40 ms. With an 80 ms delay the first arrives after the second; with 10 ms it arrives
        // before it.
        rig.transport->answer(row.firstStatus, row.firstStatus == 200 ? json(first) : kRefusal, row.firstDelay);
        rig.transport->answer(200, json(second), 40ms);
        rig.store->attach(rig.client());
        rig.store->load();
        EXPECT_TRUE(rig.store->loading());
        // Made after both loads have started, so the spy counts only the clearing of the
        // indicator.
        test::SignalCount loadingSpy(rig.store.get(), &AccountsStore::loadingChanged);
        rig.passAnswerTime(120ms); // both answers arrive, in the order of their delays
        ASSERT_TRUE(rig.store->state().has_value());
        EXPECT_EQ(rig.store->state()->locale, QStringLiteral("second"));
        EXPECT_FALSE(rig.store->loading());
        EXPECT_EQ(loadingSpy.count(), 1); // only the second load cleared it
        EXPECT_FALSE(rig.store->notice().has_value());
    }
}

// Attaching a second client replaces the first. Both transports run on the same answer clock, so
// one passAnswerTime delivers both answers: the new one at 10 ms, the old refusal at 60 ms.
TEST(AccountsStoreLoad, ANewClientDropsTheLoadOfThePreviousOne) {
    StoreRig rig;
    auto old = std::make_shared<test::FakeAccountsTransport>(rig.answerClock);
    old->answer(503, kRefusal, 60ms);
    rig.store->attach(rig.client(old));
    rig.transport->answer(200, json(fixturePage()), 10ms);
    rig.store->attach(rig.client());
    rig.passAnswerTime(120ms); // the new client's answer arrives first, the old one's after it
    // The old transport did get its request, so the old answer is dropped when it arrives, not by
    // never being asked for.
    EXPECT_EQ(old->requests().size(), 1);
    EXPECT_TRUE(rig.store->state().has_value());
    EXPECT_FALSE(rig.store->notice().has_value());
    EXPECT_FALSE(rig.store->loading());
}

// An action that starts while the first load is in flight makes the store drop that load's answer.
TEST(AccountsStoreLoad, AnActionStartingDuringALoadDropsItsAnswer) {
    StoreRig rig;
    rig.transport->answer(200, json(fixturePage()), 60ms);   // the load
    rig.transport->answer(200, R"({"sounds":false})", 10ms); // the action
    rig.store->attach(rig.client());
    ASSERT_TRUE(rig.store->loading());
    std::optional<bool> ran;
    // setSounds runs as an action against the transport and gets the second queued answer.
    test::keep(rig.store->setSounds(false), &ran);
    EXPECT_FALSE(rig.store->loading()); // the action ends the first-load indicator
    rig.passAnswerTime(120ms);          // the action's answer arrives first, the load's after it
    EXPECT_EQ(ran, std::optional<bool>(true));
    EXPECT_FALSE(rig.store->state().has_value()); // the load's page was dropped; the reply found no page to write
    EXPECT_FALSE(rig.store->loading());
}

// Three session loads: a failure while no sessions are held shows an error; a success stores the
// answer; a later failure keeps that answer and shows nothing.
TEST(AccountsStoreLoad, SessionsKeepTheLastAnswerAndReportOnlyAFirstFailure) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    rig.transport->answer(503, kRefusal);
    finish(rig.store->loadSessions());
    ASSERT_TRUE(rig.store->notice().has_value());
    EXPECT_EQ(rig.store->notice()->text, kRefusalText);
    EXPECT_FALSE(rig.store->asleep().has_value());

    // Clears the first error so the third step can show that no new notice appears.
    rig.store->setNotice(std::nullopt);
    rig.transport->answer(200, R"({"at":5,"folders":2,"byAccount":{},"failures":[]})");
    finish(rig.store->loadSessions());
    ASSERT_TRUE(rig.store->asleep().has_value());
    EXPECT_EQ(rig.store->asleep()->folders, 2);

    rig.transport->answer(503, kRefusal);
    finish(rig.store->loadSessions());
    EXPECT_FALSE(rig.store->notice().has_value());
    EXPECT_EQ(rig.store->asleep()->folders, 2);
    // All three session loads sent their request, including the one whose failure stayed silent.
    EXPECT_EQ(rig.paths().count(QStringLiteral("/api/accounts/sessions")), 3);
}

// Three requests after showing: the attach's load, then the load on showing, then the sessions
// load.
TEST(AccountsStoreLoad, PollingLoadsAtOnceThenEveryFifteenSecondsWhileShown) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    rig.transport->answer(200, json(fixturePage()));                                    // load on showing
    rig.transport->answer(200, R"({"at":5,"folders":1,"byAccount":{},"failures":[]})"); // sessions, once
    rig.store->setVisible(true);
    EXPECT_EQ(rig.paths(), (QList<QString>{"/api/accounts", "/api/accounts", "/api/accounts/sessions"}));
    ASSERT_TRUE(rig.store->asleep().has_value());

    // The first polling wake-up falls at 15 s, so 14,999 ms sends nothing. The first tick adds 1
    // ms to reach it; ticks two and three each need a full 15 s. Each tick sends one page load and
    // no sessions load.
    rig.clock->advance(14'999ms);
    EXPECT_EQ(rig.transport->requests().size(), 3);
    for (int tick = 1; tick <= 3; ++tick) {
        rig.transport->answer(200, json(fixturePage()));
        rig.clock->advance(tick == 1 ? 1ms : 15s);
        EXPECT_EQ(rig.transport->requests().size(), 3 + tick);
        EXPECT_EQ(rig.transport->last().path, QStringLiteral("/api/accounts"));
    }

    // Showing again restarts the task with an immediate load and sessions load; one task remains.
    rig.store->setVisible(true);
    // Six requests stood after the ticks; showing again adds a page load and a sessions load,
    // making 8. One pending wait shows that the earlier polling wait was replaced, not kept beside
    // the new one.
    EXPECT_EQ(rig.transport->requests().size(), 8);
    EXPECT_EQ(rig.clock->pending(), 1);
    rig.clock->advance(15s);
    EXPECT_EQ(rig.transport->requests().size(), 9);

    // Hiding the popover cancels the polling wait, so a further minute sends nothing.
    rig.store->setVisible(false);
    EXPECT_EQ(rig.clock->pending(), 0);
    rig.clock->advance(60s);
    EXPECT_EQ(rig.transport->requests().size(), 9);
}

// Polling wake-ups that fall during an action are skipped, not kept for later. Here the wake-ups
// at 15 s and 30 s pass while the action runs, the action ends at 40 s without a catch-up load,
// and the wake-up at 45 s loads.
TEST(AccountsStoreLoad, NoPollingLoadWhileAnActionRuns) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    rig.store->setVisible(true);
    const auto before = rig.transport->requests().size();
    bool release = false;
    rig.store->perform([&](std::shared_ptr<AccountsAPI>) -> QCoro::Task<AccountsActionOutcome> {
        while (!release)
            co_await rig.clock->sleep(40s, {});
        co_return AccountsActionOutcome();
    });
    ASSERT_TRUE(rig.store->busy());
    rig.clock->advance(39s); // two polling wake-ups pass without a load
    EXPECT_EQ(rig.transport->requests().size(), before);
    release = true;
    rig.clock->advance(1s); // the action ends at 40 s
    EXPECT_FALSE(rig.store->busy());
    EXPECT_EQ(rig.transport->requests().size(), before);
    rig.clock->advance(5s); // the next wake-up, at 45 s, loads
    EXPECT_EQ(rig.transport->requests().size(), before + 1);
}

// Run with an answer that would succeed and with one that would fail. In both cases closing the
// popover cancels the load in flight, and the answer neither changes the page nor writes a notice.
TEST(AccountsStoreLoad, ClosingThePopoverDropsThePollingLoadSilently) {
    for (const int status : {200, 503}) {
        SCOPED_TRACE(status);
        StoreRig rig;
        rig.store->attach(rig.client()); // no page held: the load shows the indicator
        ASSERT_TRUE(test::spinUntil([&] { return !rig.store->loading(); }));
        // Clears any notice left by the attach's load, so the last checks see only what the
        // dropped load would have written.
        rig.store->setNotice(std::nullopt);
        rig.transport->answer(status, status == 200 ? json(fixturePage()) : kRefusal, 50ms);
        rig.store->setVisible(true);
        EXPECT_TRUE(rig.store->loading());
        rig.store->setVisible(false);
        // Waits until the fake transport records one cancelled request.
        ASSERT_TRUE(test::spinUntil([&] { return rig.transport->cancelled() == 1; }));
        rig.passAnswerTime(50ms); // the dropped answer's time passes
        EXPECT_FALSE(rig.store->loading());
        EXPECT_FALSE(rig.store->state().has_value());
        EXPECT_FALSE(rig.store->notice().has_value());
        // The resting sessions are not asked for once the popover has closed.
        EXPECT_EQ(rig.paths().count(QStringLiteral("/api/accounts/sessions")), 0);
    }
}

TEST(AccountsStoreLoad, ADetachedStoreSendsNothingDropsWhatIsInFlightAndPollsTheNextClient) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    const AccountsPageState held = *rig.store->state();
    rig.transport->answer(200, json(fixturePage([](AccountsPageState& p) { p.locale = QStringLiteral("de"); })), 50ms);
    // The request after the queued answer (the sessions load) waits until it is cancelled.
    rig.transport->hang();
    rig.store->setVisible(true); // a load in flight
    // Detaching clears the client and the indicator while the load is still in flight.
    rig.store->detach();
    EXPECT_EQ(rig.store->api(), nullptr);
    EXPECT_FALSE(rig.store->loading());
    rig.passAnswerTime(50ms); // the time the answer in flight would take
    EXPECT_EQ(rig.store->state(), held) << "the answer in flight is dropped";
    const auto sent = rig.transport->requests().size();
    // With no client, no polling wait remains and a full minute sends no request.
    rig.clock->advance(60s);
    EXPECT_EQ(rig.transport->requests().size(), sent) << "no poll without a client";
    EXPECT_EQ(rig.clock->pending(), 0);

    // The next client is polled at once, since the popover still shows.
    auto next = std::make_shared<test::FakeAccountsTransport>();
    next->answer(200, json(fixturePage()));
    next->answer(200, R"({"at":5,"folders":1,"byAccount":{},"failures":[]})");
    rig.store->attach(rig.client(next));
    // Attaching while shown sends the page load and the sessions load at once, and starts one
    // polling wait again.
    EXPECT_EQ(next->requests().size(), 2);
    EXPECT_EQ(rig.clock->pending(), 1);
    rig.store->setVisible(false);
}

// Closing the popover while the sessions load hangs cancels that load, and the cancellation
// neither shows a notice nor stores sessions.
TEST(AccountsStoreLoad, AClosedPopoverNeverReportsTheCancelledSessionsLoad) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    rig.transport->answer(200, json(fixturePage()));
    rig.transport->hang(); // the sessions load waits until it is cancelled
    rig.store->setVisible(true);
    rig.store->setVisible(false);
    ASSERT_TRUE(test::spinUntil([&] { return rig.transport->cancelled() == 1; }));
    // Lets any late handling of the cancellation run before the checks.
    test::drainEvents();
    EXPECT_FALSE(rig.store->notice().has_value());
    EXPECT_FALSE(rig.store->asleep().has_value());
}

// A plain notice clears 4.5 s after it is shown. Showing the same text again at 2 s makes a new
// notice and restarts the wait, so it clears at 6.5 s: still there after 4,499 ms more, gone after
// 1 ms more.
TEST(AccountsStoreNotice, PlainNoticesClearThemselvesAfterFourAndAHalfSeconds) {
    StoreRig rig;
    rig.store->show(QStringLiteral("first"), false);
    const QUuid first = rig.store->notice()->id;
    rig.clock->advance(2s);
    rig.store->show(QStringLiteral("first"), false);
    EXPECT_NE(rig.store->notice()->id, first); // the same text is another notice
    EXPECT_EQ(rig.clock->pending(), 1);        // the first one's task was cancelled
    rig.clock->advance(4'499ms);
    ASSERT_TRUE(rig.store->notice().has_value());
    rig.clock->advance(1ms);
    EXPECT_FALSE(rig.store->notice().has_value());
}

// Showing an error notice replaces the plain one and its wait: no wait is pending and the error
// stays for a minute.
TEST(AccountsStoreNotice, ErrorNoticesStayAndDismissedNoticesAreLeftAlone) {
    StoreRig rig;
    rig.store->show(QStringLiteral("plain"), false);
    rig.store->show(QStringLiteral("wrong"), true);
    EXPECT_EQ(rig.clock->pending(), 0);
    rig.clock->advance(60s);
    ASSERT_TRUE(rig.store->notice().has_value());
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("wrong"));
    EXPECT_TRUE(rig.store->notice()->error);

    // Dismissed by a caller, then another notice staged directly: the old task must not clear it.
    rig.store->show(QStringLiteral("plain"), false);
    rig.store->setNotice(std::nullopt);
    rig.store->setNotice(AccountsNotice(QStringLiteral("staged"), false));
    test::SignalCount spy(rig.store.get(), &AccountsStore::noticeChanged);
    rig.clock->advance(5s);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("staged"));
}

// The store is destroyed with a polling load, a notice wait and an action all in flight. No wait
// stays pending on the store clock. After that the test only lets the answers arrive and the clock
// run, so that this late work runs after the store is gone.
TEST(AccountsStoreLoad, ADestroyedStoreIsNeverWrittenByWorkThatOutlivesIt) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    rig.transport->answer(200, json(fixturePage()), 30ms);
    rig.store->setVisible(true);                        // a polling load in flight
    rig.store->show(QStringLiteral("bye"), false);      // a notice waiting to clear
    rig.transport->answer(200, R"({"view":{}})", 30ms); // never read: the store is gone
    rig.store->refresh();                               // an action in flight
    rig.store.reset();
    EXPECT_EQ(rig.clock->pending(), 0);
    rig.passAnswerTime(100ms); // the answers arrive after the store has gone
    rig.clock->advance(60s);
}

} // namespace
} // namespace ombrix
