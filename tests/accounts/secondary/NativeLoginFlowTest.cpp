/*
 * Tests the native sign-in flow against a store rig whose fake transport serves replies queued
 * with answer() before the requests they meet, and whose clock moves only when a test advances it.
 * LoginRig attaches the fixture page and presets a kind and account name. It pushes the add route,
 * then builds and shows a flow. Each test queues answers, drives the flow, and drains events or
 * passes time so timers fire. It then compares the request paths recorded since a mark to see
 * which calls went out and in what order.
 */
#include "accounts/secondary/NativeLoginFlow.h"

#include "ExpiryCheck.h"
#include "accounts/service/AccountsStoreRig.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::sentBody;
using test::StoreRig;

// The start and each poll share this path; a poll is told apart only by the ticket it carries in
// its query.
const QString kLogin = QStringLiteral("/api/accounts/login");
const QString kLoginCancel = QStringLiteral("/api/accounts/login/cancel");
const QString kPage = QStringLiteral("/api/accounts");
const QString kSessions = QStringLiteral("/api/accounts/sessions");

// Wraps raw JSON text as the bytes the transport hands back, so the rows below can stay literal
// strings.
QByteArray reply(const char* json) { return QByteArray(json); }

// A store with the fixture page, a sign-in screen's flow on it, shown once.
struct LoginRig {
    // Owns the store, the fake transport and the hand-driven clock that every check in this file
    // reads.
    StoreRig rig;
    // Held by pointer so a test can destroy the flow mid-sign-in or build a fresh one on a newly
    // pushed route.
    std::unique_ptr<NativeLoginFlow> flow;

    // Passing nullopt as kind leaves no preset, so a test must call choose() itself. The add route
    // is pushed before the flow is built and shown once, matching what the sign-in screen does
    // when it opens.
    explicit LoginRig(std::optional<QString> kind = QStringLiteral("codex"), QString account = {},
                      const std::function<void(AccountsPageState&)>& edit = {}) {
        rig.attachWith(test::fixturePage(edit));
        rig.store->setLoginKind(std::move(kind));
        rig.store->setLoginAccountName(std::move(account));
        rig.store->push(AccountsRoute::add());
        flow = std::make_unique<NativeLoginFlow>(*rig.store, std::nullopt);
        flow->shown();
    }
    // Paths sent from now on.
    qsizetype mark() const { return rig.transport->requests().size(); }
    // Relies on paths() being index-aligned with requests(), so slicing from a mark gives exactly
    // the paths sent after it.
    QList<QString> pathsSince(qsizetype from) const { return rig.paths().mid(from); }
    // Advancing the clock alone would only make timers due; draining events lets them fire and
    // their replies be handled before the test asserts.
    void pass(std::chrono::milliseconds by) {
        rig.clock->advance(by);
        test::drainEvents();
    }
};

// Start answers with ticket t1 in phase starting. After 1499ms nothing more has gone out. At
// 1500ms the first poll leaves, and after its answer the next waits another full pause. A done
// poll then loads the page and sessions, for five requests in all.
TEST(NativeLoginFlow, StartSendsThePresetAccountAndPollsEveryPauseUntilConnected) {
    LoginRig r(QStringLiteral("codex"), QStringLiteral("codex-team"));
    ASSERT_EQ(r.flow->selected(), QStringLiteral("codex"));
    // holdsWork tells whether the screen has sign-in work in flight or underway; it is false
    // before any start.
    EXPECT_FALSE(r.flow->holdsWork()) << "no sign-in yet";
    r.rig.transport->answer(200, reply(R"({"ok":true,"ticket":"t1","state":{"phase":"starting"}})"));
    const auto from = r.mark();
    r.flow->signIn();
    EXPECT_TRUE(r.flow->holdsWork()) << "a start on its way";
    test::drainEvents();
    const auto& start = r.rig.transport->requests().at(from);
    EXPECT_EQ(start.path, kLogin);
    EXPECT_EQ(sentBody(start).value("name").toString(), "codex-team");
    EXPECT_EQ(sentBody(start).value("how").toString(), "browser");
    EXPECT_EQ(r.flow->ticket(), QStringLiteral("t1"));
    // Working covers only the start request itself; polling goes on after it turns false.
    EXPECT_FALSE(r.flow->working());

    // One request per pause, each after the previous answer.
    r.pass(1499ms);
    // Still just the start: the pause counts 1500ms from the start's answer, so 1499ms is one
    // short.
    EXPECT_EQ(r.pathsSince(from).size(), 1);
    r.rig.transport->answer(200, reply(R"({"phase":"ticket","ticket":{"url":"https://sign.example/a"}})"));
    r.pass(1ms);
    ASSERT_EQ(r.pathsSince(from).size(), 2);
    // The poll's first query item must be the ticket from the start reply.
    EXPECT_EQ(r.rig.transport->last().query.value(0).second, "t1");
    EXPECT_EQ(r.flow->phase()->phase, "ticket");
    EXPECT_TRUE(r.flow->holdsWork()) << "a sign-in followed";

    // Three answers in the order they are used: the done poll, the page reload it triggers, then
    // the sessions reload.
    r.rig.transport->answer(200, reply(R"({"phase":"done","id":"codex-2","who":"ana@studio.example"})"));
    r.rig.transport->answer(200, test::json(test::fixturePage()));
    r.rig.transport->answer(200, reply(R"({"sessions":[]})"));
    r.pass(1500ms);
    EXPECT_EQ(r.pathsSince(from), (QList<QString>{kLogin, kLogin, kLogin, kPage, kSessions}));
    EXPECT_EQ(r.flow->phase()->phase, "done");
    // Reaching done drops the ticket, which is why no poll follows in the 10s below.
    EXPECT_FALSE(r.flow->ticket());
    EXPECT_FALSE(r.flow->holdsWork()) << "the sign-in ended";
    r.pass(10s);
    EXPECT_EQ(r.pathsSince(from).size(), 5) << "no poll after done";
}

// A start whose state is already done goes straight to the page and sessions reloads without a
// single poll.
TEST(NativeLoginFlow, AStartAlreadyDoneLoadsAndNeverPolls) {
    LoginRig r(QStringLiteral("claude"));
    r.rig.transport->answer(200, reply(R"({"ok":true,"ticket":"t1","state":{"phase":"done","id":"c9"}})"));
    r.rig.transport->answer(200, test::json(test::fixturePage()));
    r.rig.transport->answer(200, reply(R"({"sessions":[]})"));
    const auto from = r.mark();
    r.flow->signIn();
    test::drainEvents();
    r.pass(10s);
    EXPECT_EQ(r.pathsSince(from), (QList<QString>{kLogin, kPage, kSessions}));
    EXPECT_FALSE(r.flow->ticket());
    EXPECT_FALSE(r.flow->polling());
    EXPECT_FALSE(r.flow->working());
}

// A refusal shows the reply's why when it has one. It shows the fixed text when ok is false with
// no why, or when ok is true but no ticket came. A ticket with no state still counts as refused
// and shows its why.
TEST(NativeLoginFlow, ARefusedStartShowsItsReasonOrTheFixedText) {
    const struct {
        const char* reply;
        QString error;
    } rows[] = {
        {R"({"ok":false,"why":"Quota reached"})", "Quota reached"},
        {R"({"ok":false})", "Sign-in refused"},
        {R"({"ok":true,"state":{"phase":"starting"}})", "Sign-in refused"},
        {R"({"ok":true,"ticket":"t1","why":"No state"})", "No state"},
    };
    for (const auto& row : rows) {
        LoginRig r;
        // The page is switched to French, yet the fixed text is still expected in English.
        r.rig.store->setState(test::fixturePage([](AccountsPageState& page) { page.locale = "fr"; }));
        r.rig.transport->answer(200, reply(row.reply));
        r.flow->signIn();
        test::drainEvents();
        EXPECT_EQ(r.flow->error(), row.error) << row.reply;
        EXPECT_FALSE(r.flow->phase()) << row.reply;
        EXPECT_FALSE(r.flow->working()) << row.reply;
    }
}

// Each row answers the first poll with a phase that is not pending. An error phase and an unknown
// word keep the phase shown, while a null body clears it. In every row polling stops after that
// one request and the ticket stays.
TEST(NativeLoginFlow, PollingStopsAtTheFirstWordThatIsNotPending) {
    const struct {
        const char* answer;
        bool phaseKept;
    } rows[] = {
        {R"({"phase":"error","text":"Denied"})", true},
        {R"({"phase":"sideways"})", true},
        {"null", false},
    };
    for (const auto& row : rows) {
        LoginRig r;
        // Waiting counts as pending, so this start begins polling.
        r.rig.transport->answer(200, reply(R"({"ok":true,"ticket":"t1","state":{"phase":"waiting","command":"x"}})"));
        r.flow->signIn();
        test::drainEvents();
        r.rig.transport->answer(200, reply(row.answer));
        const auto from = r.mark();
        r.pass(1500ms);
        r.pass(10s);
        EXPECT_EQ(r.pathsSince(from), QList<QString>{kLogin}) << row.answer;
        EXPECT_EQ(r.flow->phase().has_value(), row.phaseKept) << row.answer;
        EXPECT_EQ(r.flow->ticket(), QStringLiteral("t1")) << row.answer;
    }
}

// A 500 on a poll sets the error text but keeps the last phase, and the next poll still goes out
// one pause later. A successful poll after it updates the phase without clearing the error.
TEST(NativeLoginFlow, AFailedPollShowsItsTextAndPollingGoesOn) {
    LoginRig r;
    r.rig.transport->answer(200, reply(R"({"ok":true,"ticket":"t1","state":{"phase":"starting"}})"));
    r.flow->signIn();
    test::drainEvents();
    r.rig.transport->answer(500, reply(R"({"error":"busy"})"));
    r.pass(1500ms);
    ASSERT_TRUE(r.flow->error());
    const QString failure = *r.flow->error();
    EXPECT_EQ(r.flow->phase()->phase, "starting");
    r.rig.transport->answer(200, reply(R"({"phase":"waiting"})"));
    const auto from = r.mark();
    r.pass(1500ms);
    EXPECT_EQ(r.pathsSince(from), QList<QString>{kLogin});
    EXPECT_EQ(r.flow->phase()->phase, "waiting");
    EXPECT_EQ(r.flow->error(), failure) << "a later success leaves the text";
}

TEST(NativeLoginFlow, HidingChangesNothingButLeavingTheRouteEndsTheSignIn) {
    LoginRig r;
    r.rig.transport->answer(200, reply(R"({"ok":true,"ticket":"t1","state":{"phase":"ticket"}})"));
    r.flow->signIn();
    test::drainEvents();
    // Hiding the popover is not leaving the route, so the sign-in carries on.
    r.rig.store->setVisible(false);
    r.rig.transport->answer(200, reply(R"({"phase":"ticket"})"));
    auto from = r.mark();
    r.pass(1500ms);
    EXPECT_TRUE(r.pathsSince(from).contains(kLogin)) << "the popover closing keeps polling";
    EXPECT_TRUE(r.flow->active());

    // The cancel fails: the page loads all the same.
    r.rig.transport->answer(500, reply(R"({"error":"gone"})"));
    r.rig.transport->answer(200, test::json(test::fixturePage()));
    from = r.mark();
    // Leaving the add route ends the sign-in: a cancel for t1 goes out first, then the page
    // reload. The failed cancel leaves no error on the flow.
    r.rig.store->push(AccountsRoute::ready());
    test::drainEvents();
    r.pass(10s);
    EXPECT_FALSE(r.flow->active());
    EXPECT_FALSE(r.flow->polling());
    EXPECT_EQ(r.pathsSince(from), (QList<QString>{kLoginCancel, kPage}));
    EXPECT_EQ(sentBody(r.rig.transport->requests().at(from)).value("ticket").toString(), "t1");
    EXPECT_FALSE(r.flow->error());
}

// The start's reply is held back 100ms and the route is left before it lands. When it arrives, its
// ticket late is cancelled and the page reloads, with no error shown. This holds even if the flow
// was destroyed meanwhile, so that row skips the checks on the flow.
TEST(NativeLoginFlow, AStartReplyAfterLeavingCancelsItsTicketSilently) {
    for (const bool destroyed : {false, true}) {
        LoginRig r;
        r.rig.transport->answer(200, reply(R"({"ok":true,"ticket":"late","state":{"phase":"starting"}})"), 100ms);
        r.flow->signIn();
        test::drainEvents();
        const auto from = r.mark();
        r.rig.store->push(AccountsRoute::ready());
        if (destroyed)
            r.flow.reset();
        // Answers for the cancel and then the page load, in that order.
        r.rig.transport->answer(200, reply("null"));
        r.rig.transport->answer(200, test::json(test::fixturePage()));
        r.rig.passAnswerTime(100ms);
        r.pass(10s);
        EXPECT_EQ(r.pathsSince(from), (QList<QString>{kLoginCancel, kPage})) << destroyed;
        EXPECT_EQ(sentBody(r.rig.transport->requests().at(from)).value("ticket").toString(), "late");
        if (!destroyed) {
            EXPECT_FALSE(r.flow->error());
            EXPECT_FALSE(r.flow->phase());
            EXPECT_FALSE(r.flow->working());
        }
    }
}

// A cancel asked while the start is still in flight waits for that same start rather than sending
// another. Once t7 arrives it is cancelled, ticket and phase are cleared, and the cancel reports
// true.
TEST(NativeLoginFlow, CancelAwaitsTheSameStartRequest) {
    LoginRig r;
    r.rig.transport->answer(200, reply(R"({"ok":true,"ticket":"t7","state":{"phase":"starting"}})"), 100ms);
    const auto from = r.mark();
    r.flow->signIn();
    std::optional<bool> cancelled;
    // cancelled stays empty until cancel's result arrives; the assert below needs it set to true.
    test::keep(r.flow->cancel(), &cancelled);
    r.rig.passAnswerTime(100ms);
    test::drainEvents();
    ASSERT_EQ(cancelled, true);
    EXPECT_EQ(r.pathsSince(from).count(kLogin), 1) << "one start request";
    EXPECT_TRUE(r.pathsSince(from).contains(kLoginCancel));
    EXPECT_FALSE(r.flow->ticket());
    EXPECT_FALSE(r.flow->phase());
}

// signInWithCode starts with how set to device. tryAgain after an error phase first cancels t1,
// whose empty-object answer is queued below. It then starts again with the same method and takes
// the new ticket t2.
TEST(NativeLoginFlow, TryAgainCancelsTheOldTicketAndRepeatsTheMethod) {
    LoginRig r;
    r.rig.transport->answer(200, reply(R"({"ok":true,"ticket":"t1","state":{"phase":"ticket"}})"));
    r.flow->signInWithCode();
    test::drainEvents();
    r.rig.transport->answer(200, reply(R"({"phase":"error"})"));
    r.pass(1500ms);
    ASSERT_EQ(r.flow->phase()->phase, "error");
    const auto from = r.mark();
    r.rig.transport->answer(200, reply("{}"));
    r.rig.transport->answer(200, reply(R"({"ok":true,"ticket":"t2","state":{"phase":"ticket"}})"));
    r.flow->tryAgain();
    test::drainEvents();
    EXPECT_EQ(r.pathsSince(from), (QList<QString>{kLoginCancel, kLogin}));
    EXPECT_EQ(sentBody(r.rig.transport->last()).value("how").toString(), "device");
    EXPECT_EQ(r.flow->ticket(), QStringLiteral("t2"));
}

// With the page's command and cli cleared, the copied line uses the default program word. An empty
// account adds no argument, while one with a blank is single-quoted.
TEST(NativeLoginFlow, CopyCommandQuotesTheAccountName) {
    const struct {
        QString account;
        QString line;
    } rows[] = {{"", "ombrix login codex"}, {"team 2", "ombrix login codex 'team 2'"}};
    for (const auto& row : rows) {
        LoginRig r(QStringLiteral("codex"), row.account, [](AccountsPageState& page) {
            page.cliCommand.reset();
            page.cli.reset();
        });
        r.flow->copyCommand();
        test::drainEvents();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), row.line);
    }
}

// Each row pins how commandLine quotes its arguments. Words holding shell characters such as
// blanks, $() or ; are single-quoted so the shell runs nothing. A plain account such as an address
// stays bare. The page's cliCommand, when set, replaces the default program word.
TEST(NativeLoginFlow, TheCommandLineQuotesTheKindAndTheName) {
    const struct {
        const char* name;
        std::optional<QString> cliCommand;
        QString kind;
        QString account;
        QString line;
    } rows[] = {
        {"no account", std::nullopt, "codex", "", "ombrix login codex"},
        {"a name with a blank", std::nullopt, "codex", "team 2", "ombrix login codex 'team 2'"},
        {"a name that would run something", std::nullopt, "claude", "a$(id)", "ombrix login claude 'a$(id)'"},
        {"a kind from outside", std::nullopt, "x;y", "", "ombrix login 'x;y'"},
        {"the page's command", "/opt/ombrix/bin/ombrix", "gemini", "ana@example.org",
         "/opt/ombrix/bin/ombrix login gemini ana@example.org"},
    };
    for (const auto& row : rows) {
        std::optional<AccountsPageState> state = test::fixturePage();
        state->cliCommand = row.cliCommand;
        EXPECT_EQ(NativeLoginFlow::commandLine(state, row.kind, row.account), row.line) << row.name;
    }
    // With no page state at all, the default program word is used.
    EXPECT_EQ(NativeLoginFlow::commandLine(std::nullopt, "codex", ""), "ombrix login codex");
}

TEST(NativeLoginFlow, OpenTerminalSendsTheChosenTerminalAndLeaves) {
    LoginRig r;
    // Gives openTerminal a route to go back to: after it runs, the route is ready again.
    r.rig.store->push(AccountsRoute::ready()); // something to go back to
    r.rig.store->push(AccountsRoute::add());
    r.flow = std::make_unique<NativeLoginFlow>(*r.rig.store, std::nullopt);
    r.flow->shown();
    // With nothing picked yet, showing the screen takes the first listed terminal.
    EXPECT_EQ(r.flow->terminal(), "org.example.Terminal");
    r.flow->setTerminal("lanterm");
    r.flow->openTerminal();
    test::drainEvents();
    const auto& sent = r.rig.transport->last();
    EXPECT_EQ(sent.path, "/api/accounts/open-terminal");
    EXPECT_EQ(sentBody(sent).value("terminal").toString(), "lanterm");
    EXPECT_EQ(sentBody(sent).value("kind").toString(), "codex");
    EXPECT_EQ(r.rig.store->route(), AccountsRoute::ready());

    // The terminal picked is the user's: a later showing keeps it, and the screen with it, while the engine offers
    // it; else the showing takes the first terminal, or the fixed word without a list.
    r.flow->shown();
    EXPECT_EQ(r.flow->terminal(), "lanterm");
    EXPECT_TRUE(r.flow->holdsWork());
    // The picked terminal is the last one listed, so dropping it makes the next showing fall back
    // to the first and release the held screen.
    r.rig.store->setState(test::fixturePage([](AccountsPageState& page) { page.terminals->removeLast(); }));
    r.flow->shown();
    EXPECT_EQ(r.flow->terminal(), "org.example.Terminal");
    EXPECT_FALSE(r.flow->holdsWork());
    r.rig.store->setState(test::fixturePage([](AccountsPageState& page) { page.terminals.reset(); }));
    r.flow->shown();
    EXPECT_EQ(r.flow->terminal(), "terminal");
}

// After detach there is no client, so signIn sends nothing and cancel settles to false.
TEST(NativeLoginFlow, WithoutAClientNothingStartsAndCancelSaysNo) {
    LoginRig r;
    r.rig.store->detach();
    r.flow->signIn();
    EXPECT_FALSE(r.flow->working());
    std::optional<bool> cancelled;
    test::keep(r.flow->cancel(), &cancelled);
    test::drainEvents();
    EXPECT_EQ(cancelled, false);
}

// The primary action follows the kind's login methods. A url or device-code gives signIn. A
// command gives signIn when the engine launches it, openTerminal when terminals are listed, and
// copyCommand otherwise, which is also the answer with no page.
TEST(NativeLoginFlow, ReadsTheMethodsOfTheKind) {
    const struct {
        const char* name;
        QList<QString> login;
        bool launch;
        int terminals;
        NativeLoginFlow::Primary primary;
    } rows[] = {
        {"a page", {"url"}, false, 2, NativeLoginFlow::Primary::signIn},
        {"a code", {"device-code"}, false, 0, NativeLoginFlow::Primary::signIn},
        {"a command the engine launches", {"command"}, true, 0, NativeLoginFlow::Primary::signIn},
        {"a command, terminals", {"command"}, false, 1, NativeLoginFlow::Primary::openTerminal},
        {"a command, no terminal", {"command"}, false, 0, NativeLoginFlow::Primary::copyCommand},
    };
    for (const auto& row : rows) {
        const auto page = test::fixturePage([&](AccountsPageState& state) {
            state.launch = row.launch;
            // mid(0, n) keeps at most the first n listed terminals.
            state.terminals = state.terminals->mid(0, row.terminals);
        });
        AccountKindView kind;
        kind.login = row.login;
        EXPECT_EQ(NativeLoginFlow::primary(kind, page), row.primary) << row.name;
    }
    AccountKindView command;
    command.login = {"command"};
    EXPECT_EQ(NativeLoginFlow::primary(command, std::nullopt), NativeLoginFlow::Primary::copyCommand);

    // With no preset kind, choosing codex offers the terminal, the code and another kind. The
    // terminal picker appears only when two terminals are listed. A preset kind, checked last,
    // offers no other kind.
    for (const int terminals : {1, 2}) {
        LoginRig r(std::nullopt, {},
                   [&](AccountsPageState& page) { page.terminals = page.terminals->mid(0, terminals); });
        r.flow->choose("codex");
        EXPECT_TRUE(r.flow->offersTerminal());
        EXPECT_EQ(r.flow->offersTerminalPicker(), terminals == 2);
        EXPECT_TRUE(r.flow->offersChooseAnother());
        EXPECT_TRUE(r.flow->offersCode());
    }
    LoginRig preset;
    EXPECT_FALSE(preset.flow->offersChooseAnother());
}

// Hands the flow's expiry formatter, on an English page, to the shared hours-and-minutes check.
TEST(NativeLoginFlow, ExpiryTimesShowHoursAndMinutesEvenForMomentsNoCalendarHolds) {
    LoginRig r(QStringLiteral("codex"), {}, [](AccountsPageState& page) { page.locale = "en"; });
    test::expectExpiryInHoursAndMinutes([&](double ms, const QLocale& locale) { return r.flow->expiry(ms, locale); });
}

} // namespace
} // namespace ombrix
