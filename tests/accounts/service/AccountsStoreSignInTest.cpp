/*
 * Tests of the accounts store's sign-in flow, clipboard copying, command install offer and session
 * gestures, each run on a StoreRig with a scripted transport, a manual clock and recorded chimes.
 * A test attaches a fixture page, queues transport answers in the order the store will consume
 * them, then runs a store coroutine to its end with finish. The checks cover the route and the
 * stack below it, notices, clipboard text, chimes and the paths of sent requests. Clock advances
 * drive the timed mark on the most recently signed-in account and the actions that sleep on the
 * clock.
 */
#include "AccountsStoreRig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QGuiApplication>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::finish;
using test::fixturePage;
using test::json;
using test::StoreRig;

using Sounds = QList<Chime::Sound>;

// A sessions reply with no accounts and no failures, queued as the second answer of the reload
// that finishLogin makes, so the reload succeeds without adding sessions.
const QByteArray kNoSessions = R"({"at":1,"folders":0,"byAccount":{},"failures":[]})";

// Collects the "kind" field of each request sent to the kind-filter path, in send order; a body
// without that field yields "-", so such a request still counts in the list.
QStringList kindFilterRequests(const StoreRig& rig) {
    QStringList kinds;
    for (const auto& request : rig.transport->requests())
        if (request.path == u"/api/accounts/kind-filter")
            kinds << QString::fromStdString(nlohmann::json::parse(request.body->toStdString()).value("kind", "-"));
    return kinds;
}

// The first start uses an ambient account, so only the kind is remembered; the second start, made
// while navigation is blocked, still records kind and name but leaves the route where it was and
// posts a notice instead.
TEST(AccountsStoreSignIn, StartRemembersTheAccountAndOpensTheSignInScreen) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    const auto page = fixturePage();
    rig.store->startLogin(*page.view.account("codex-ci"));
    EXPECT_EQ(rig.store->loginKind(), std::optional<QString>("codex"));
    EXPECT_EQ(rig.store->loginAccountName(), QString()); // ambient: signed in again without an id
    EXPECT_EQ(rig.store->route(), AccountsRoute::add());

    // Leaves the sign-in screen first, so the second start has to push again, and that push is the
    // one the block refuses.
    rig.store->back();
    rig.store->setNavigationBlocked(true);
    const auto route = rig.store->route();
    rig.store->startLogin(*page.view.account("claude-team"));
    EXPECT_EQ(rig.store->loginKind(), std::optional<QString>("claude"));
    EXPECT_EQ(rig.store->loginAccountName(), QString("claude-team"));
    EXPECT_EQ(rig.store->route(), route);
    // A refused push is reported to the user rather than dropped silently.
    ASSERT_TRUE(rig.store->notice());
}

// addAccount on its own clears both the remembered kind and the account name, so a fresh add
// screen does not inherit the previous sign-in.
TEST(AccountsStoreSignIn, AddingAnAccountForgetsTheLastSignInsAccount) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    const auto page = fixturePage();
    rig.store->startLogin(*page.view.account("claude-team"));
    rig.store->back();
    rig.store->addAccount();
    EXPECT_EQ(rig.store->route(), AccountsRoute::add());
    EXPECT_EQ(rig.store->loginKind(), std::nullopt);
    EXPECT_EQ(rig.store->loginAccountName(), QString());

    // A sign-in already on screen, or a refused push, keeps what the running sign-in started from.
    rig.store->startLogin(*page.view.account("claude-team"));
    // Same setup as the first test's blocked case: off the sign-in screen with pushes refused, so
    // the next addAccount cannot open it.
    rig.store->back();
    rig.store->setNavigationBlocked(true);
    rig.store->addAccount();
    EXPECT_EQ(rig.store->loginKind(), std::optional<QString>("claude"));
    EXPECT_NE(rig.store->route(), AccountsRoute::add());
    rig.store->setNavigationBlocked(false);
    // This push succeeds, so the following setLoginKind and addAccount run with the sign-in screen
    // already on top.
    rig.store->addAccount();
    rig.store->setLoginKind(QStringLiteral("codex"));
    rig.store->addAccount();
    EXPECT_EQ(rig.store->loginKind(), std::optional<QString>("codex"));
}

TEST(AccountsStoreSignIn, FinishReturnsWhereTheSignInStartedAndMarksTheAccount) {
    // One row per starting point: the kinds left on the page, the id given to finishLogin, whether
    // the account page was open, the route and stack expected afterwards, and whether the id is
    // marked as recent.
    const struct {
        const char* name;
        QList<QString> kinds; // the kinds the page lists
        std::optional<QString> id;
        bool fromAccountPage;
        AccountsRoute route;
        QList<AccountsRoute> stack;
        bool marked;
    } rows[] = {
        {"from the account's page",
         {"claude", "codex"},
         "claude-team",
         true,
         AccountsRoute::account("claude-team"),
         {AccountsRoute::home()},
         true},
        {"from home, two kinds",
         {"claude", "codex"},
         "codex-main",
         false,
         AccountsRoute::agent("codex"),
         {AccountsRoute::home()},
         true},
        {"from home, one kind", {"codex"}, "codex-main", false, AccountsRoute::agent("codex"), {}, true},
        {"an unknown account",
         {"claude", "codex"},
         "nobody",
         true,
         AccountsRoute::account("claude-team"),
         {AccountsRoute::home()},
         false},
        {"no account", {"claude", "codex"}, std::nullopt, false, AccountsRoute::home(), {}, false},
    };
    // Each row gets a fresh rig, so routes, queued answers and clock time never carry over from
    // one row to the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        const auto page = fixturePage([&](AccountsPageState& p) {
            test::keepKinds(p, row.kinds);
            // The kind filter starts empty, so any kind-filter request seen later comes from
            // finishLogin itself.
            p.kindFilter.reset();
        });
        rig.attachWith(page);
        rig.store->open(AccountsRoute::home());
        if (row.fromAccountPage)
            rig.store->push(AccountsRoute::account("claude-team"));
        // Signs in with an account whose kind the page still lists, taking the team account when
        // its kind is kept and the main account otherwise.
        rig.store->startLogin(*page.view.account(row.kinds.contains("claude") ? "claude-team" : "codex-main"));
        ASSERT_EQ(rig.store->route(), AccountsRoute::add());

        // finishLogin consumes these three answers in order: the page reload, the sessions reply,
        // then the kind-filter reply.
        rig.transport->answer(200, json(page));
        rig.transport->answer(200, kNoSessions);
        rig.transport->answer(200, R"({"kindFilter":"codex"})");
        // Requests counted before finishing, so mid(sent, 2) looks only at the first two requests
        // that finishLogin makes.
        const auto sent = rig.transport->requests().size();
        ASSERT_TRUE(finish(rig.store->finishLogin(row.id)));
        EXPECT_EQ(rig.paths().mid(sent, 2), (QList<QString>{"/api/accounts", "/api/accounts/sessions"}));
        EXPECT_EQ(rig.store->route(), row.route);
        EXPECT_EQ(AccountsStoreProbe::stack(*rig.store), row.stack);
        // Only a finish that lands on a kind's page sends a kind-filter request, and it must name
        // that kind exactly once.
        if (row.route == AccountsRoute::agent("codex")) {
            EXPECT_EQ(kindFilterRequests(rig), QStringList{"codex"});
        }
        // An id the page does not know, or no id at all, leaves no mark.
        EXPECT_EQ(rig.store->recentAccountID(), row.marked ? row.id : std::nullopt);

        // The mark lasts exactly 2000 ms: it is still there after 1999 ms and gone after one more
        // millisecond; unmarked rows stay empty the whole time.
        rig.clock->advance(1999ms);
        EXPECT_EQ(rig.store->recentAccountID(), row.marked ? row.id : std::nullopt);
        rig.clock->advance(1ms);
        EXPECT_FALSE(rig.store->recentAccountID());
    }
}

// Traced: the first finish at 0 ms, the second at 1500 ms; at 3000 ms the first mark's deadline is
// past but the second id still shows, so the earlier timer did not clear it; at 3500 ms, 2000 ms
// after the second finish, the mark is gone.
TEST(AccountsStoreSignIn, ASecondFinishKeepsTheMarkTwoSecondsFromItself) {
    StoreRig rig;
    const auto page = fixturePage();
    rig.attachWith(page);
    for (const char* id : {"claude-team", "codex-main"}) {
        rig.transport->answer(200, json(page));
        rig.transport->answer(200, kNoSessions);
        // A null kind filter in the reply, so neither finish changes the filter.
        rig.transport->answer(200, R"({"kindFilter":null})");
        ASSERT_TRUE(finish(rig.store->finishLogin(QString(id))));
        EXPECT_EQ(rig.store->recentAccountID(), std::optional<QString>(id));
        rig.clock->advance(1500ms);
    }
    EXPECT_EQ(rig.store->recentAccountID(), std::optional<QString>("codex-main"));
    rig.clock->advance(500ms);
    EXPECT_FALSE(rig.store->recentAccountID());
}

// Destroying the store while a mark is still timed must also cancel its clock wait; pending()
// counts the waits left on the manual clock.
TEST(AccountsStoreSignIn, AStoreGoneBeforeTheMarkEndsLeavesNoWaitBehind) {
    StoreRig rig;
    const auto page = fixturePage();
    rig.attachWith(page);
    rig.transport->answer(200, json(page));
    rig.transport->answer(200, kNoSessions);
    rig.transport->answer(200, R"({"kindFilter":null})");
    ASSERT_TRUE(finish(rig.store->finishLogin(QString("claude-team"))));
    ASSERT_TRUE(rig.store->recentAccountID());
    // Destroyed at 0 ms, well inside the 2000 ms the mark would last.
    rig.store.reset();
    EXPECT_EQ(rig.clock->pending(), 0);
}

// The notice text follows the page's locale, and a plain copy plays no chime in either language.
TEST(AccountsStoreCopy, CopiesATextWithANotice) {
    StoreRig rig;
    for (const auto& [locale, notice] : {std::pair{"fr_FR", "Copié"}, std::pair{"en", "Copied"}}) {
        // The same rig is attached again with a new locale, so the second pass reads its text from
        // the reattached page.
        rig.attachWith(fixturePage([locale = locale](AccountsPageState& p) { p.locale = locale; }));
        rig.store->copy(QStringLiteral("ombrix run claude 'a b' --"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ombrix run claude 'a b' --"));
        ASSERT_TRUE(rig.store->notice());
        EXPECT_EQ(rig.store->notice()->text, QString(notice));
        EXPECT_FALSE(rig.store->notice()->error);
    }
    EXPECT_TRUE(rig.chimes.isEmpty());
}

// Scripted install prompt: it records every offer it receives, runs meanwhile while the prompt is
// open, then returns the fixed answer.
struct Offer {
    QList<AccountsInstallOffer> asked;
    bool answer = false;
    std::function<void()> meanwhile; // what happens while the box is open
    // The coroutine captures this, so the Offer has to outlive every call the store makes through
    // the hook.
    AccountsStore::AskInstall hook() {
        return [this](AccountsInstallOffer offer) -> QCoro::Task<bool> {
            asked << offer;
            if (meanwhile)
                meanwhile();
            co_return answer;
        };
    }
};

// When the page reports the command as installed here, or reports no command state at all, the
// line is copied without any install offer, led by the page's command word exactly as given,
// quotes included.
TEST(AccountsStoreCopy, CopiesACommandAtOnceWhileTheCommandIsHere) {
    // The empty optional clears the page's cli entry entirely instead of giving it a state.
    for (const std::optional<QString>& state : {std::optional<QString>("here"), std::optional<QString>()}) {
        StoreRig rig;
        rig.attachWith(fixturePage([&](AccountsPageState& p) {
            p.locale = "en";
            p.cliCommand = "'/home/ana/My Tools/ombrix'";
            if (state)
                p.cli = CliWrapperView{*state, "/home/ana/.local/bin/ombrix"};
            else
                p.cli.reset();
        }));
        Offer offer;
        rig.store->setAskInstall(offer.hook());
        QGuiApplication::clipboard()->clear();
        // Given an account, the store builds the line itself from the page's command word and that
        // account.
        ASSERT_TRUE(finish(rig.store->copyCommand(*fixturePage().view.account("codex-ci"))));
        EXPECT_TRUE(offer.asked.isEmpty());
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QStringLiteral("'/home/ana/My Tools/ombrix' run codex ambient --"));
        EXPECT_EQ(rig.store->notice()->text, QStringLiteral("Copied"));
    }
}

TEST(AccountsStoreCopy, OffersToInstallTheCommandBeforeCopyingALineThatNeedsIt) {
    const QByteArray installedHere =
        R"({"ok":true,"cli":{"state":"here","path":"/home/ana/.local/bin/ombrix"},"cliCommand":"ombrix"})";
    const QByteArray installedElsewhere =
        R"({"ok":true,"cli":{"state":"elsewhere","path":"/opt/ombrix"},"cliCommand":"/opt/ombrix"})";
    const QByteArray refused =
        R"({"ok":false,"cli":{"state":"here","path":"/home/ana/.local/bin/ombrix"},"cliCommand":"ombrix"})";
    const struct {
        const char* name;
        bool answer;
        std::optional<QByteArray> reply; // none: no install request is expected
        bool failedRequest;
        std::optional<QString> copied;
        std::optional<QString> notice;
        bool error;
        Sounds chimes;
        QString cliState; // afterwards
    } rows[] = {
        {"declined", false, std::nullopt, false, std::nullopt, std::nullopt, false, {}, "absent"},
        // The copy's own notice follows the installation's.
        {"installed here", true, installedHere, false, "ombrix run codex acct --", "Copied", false, {}, "here"},
        {"installed, but not here",
         true,
         installedElsewhere,
         false,
         std::nullopt,
         "ombrix command installed",
         false,
         {},
         "elsewhere"},
        {"the engine could not install",
         true,
         refused,
         false,
         std::nullopt,
         "Installation failed",
         true,
         {Chime::Sound::refused},
         "absent"},
        {"the request failed",
         true,
         std::nullopt,
         true,
         std::nullopt,
         std::nullopt,
         true,
         {Chime::Sound::refused},
         "absent"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        // The page's command is absent, so a line starting with its word /opt/tp/ombrix must be
        // offered an installation first.
        rig.attachWith(fixturePage([](AccountsPageState& p) {
            p.locale = "en";
            p.cliCommand = "/opt/tp/ombrix";
            p.cli = CliWrapperView{"absent", "/home/ana/.local/bin/ombrix"};
        }));
        Offer offer;
        offer.answer = row.answer;
        rig.store->setAskInstall(offer.hook());
        // A row queues either the engine's install reply or an HTTP 500, or nothing when no
        // request is expected.
        if (row.reply)
            rig.transport->answer(200, *row.reply);
        if (row.failedRequest)
            rig.transport->answer(500, "{}");
        // Seeding the clipboard makes a skipped copy visible as the unchanged "before".
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const auto sent = rig.transport->requests().size();

        ASSERT_TRUE(finish(rig.store->copyCommand(QStringLiteral("/opt/tp/ombrix run codex acct --"))));
        ASSERT_EQ(offer.asked.size(), 1);
        EXPECT_EQ(offer.asked[0].message, QStringLiteral("Install the ombrix command?"));
        // An accepted offer sends exactly one install request; a declined one sends none.
        EXPECT_EQ(rig.transport->requests().size() - sent, row.answer ? 1 : 0);
        if (row.answer) {
            EXPECT_EQ(rig.transport->last().path, QStringLiteral("/api/accounts/install-cli"));
        }
        // Worked example: after "installed here", the line's leading /opt/tp/ombrix is replaced by
        // the reply's command word, so the clipboard holds "ombrix run codex acct --".
        EXPECT_EQ(QGuiApplication::clipboard()->text(), row.copied.value_or(QStringLiteral("before")));
        if (row.notice) {
            ASSERT_TRUE(rig.store->notice());
            EXPECT_EQ(rig.store->notice()->text, *row.notice);
        }
        // A failed request produces an error notice whose text the row leaves unchecked, so a
        // notice is expected whenever a row names a text or an error.
        EXPECT_EQ(rig.store->notice().has_value(), row.notice || row.error);
        if (rig.store->notice()) {
            EXPECT_EQ(rig.store->notice()->error, row.error);
        }
        EXPECT_EQ(rig.chimes, row.chimes);
        // The page's command state follows the reply; a refused or failed install leaves it
        // absent.
        EXPECT_EQ(rig.store->state()->cli->state, row.cliState);
        // Whatever the outcome, the store is no longer busy once the copy ends.
        EXPECT_FALSE(rig.store->busy());
    }
}

// The clipboard ends up with the line unchanged: before the answer the page's command word becomes
// /usr/local/bin/tp, so the line's leading /opt/tp/ombrix no longer matches it and is not
// rewritten to the reply's word.
TEST(AccountsStoreCopy, TheLineIsDecidedFromThePageAsItIsWhenTheUserAnswers) {
    StoreRig rig;
    rig.attachWith(fixturePage([](AccountsPageState& p) {
        p.cliCommand = "/opt/tp/ombrix";
        p.cli = CliWrapperView{"absent", "/x"};
    }));
    Offer offer;
    offer.answer = true;
    // While the box is open, a load reports another command word.
    offer.meanwhile = [&] {
        auto page = *rig.store->state();
        page.cliCommand = "/usr/local/bin/tp";
        rig.store->setState(page);
    };
    rig.store->setAskInstall(offer.hook());
    rig.transport->answer(200, R"({"ok":true,"cli":{"state":"here","path":"/x"},"cliCommand":"ombrix"})");
    ASSERT_TRUE(finish(rig.store->copyCommand(QStringLiteral("/opt/tp/ombrix run codex acct --"))));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/opt/tp/ombrix run codex acct --"));
}

// While another action holds the store busy, copyCommand returns at once: no offer, no clipboard
// change and no notice.
TEST(AccountsStoreCopy, NothingHappensWhileAnActionRuns) {
    StoreRig rig;
    rig.attachWith(fixturePage([](AccountsPageState& p) { p.cli = CliWrapperView{"absent", "/x"}; }));
    Offer offer;
    rig.store->setAskInstall(offer.hook());
    bool release = false;
    std::optional<bool> ran;
    // The action sleeps on the manual clock in 1 s steps until release is set, which keeps the
    // store busy for as long as the test needs.
    test::keep(rig.store->perform([&](std::shared_ptr<AccountsAPI>) -> QCoro::Task<AccountsActionOutcome> {
        while (!release)
            co_await rig.clock->sleep(1s, {});
        co_return AccountsActionOutcome();
    }),
               &ran);
    ASSERT_TRUE(rig.store->busy());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ASSERT_TRUE(finish(rig.store->copyCommand(QStringLiteral("ombrix run claude a --"))));
    EXPECT_TRUE(offer.asked.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(rig.store->notice());
    // Setting release alone is not enough: the clock must advance 1 s to wake the sleep, after
    // which the action finishes and test::keep records true.
    release = true;
    rig.clock->advance(1s);
    EXPECT_EQ(ran, std::optional<bool>(true));
}

// A line holding a line feed, carriage return, tab, escape, delete, C1 next-line or Unicode line
// or paragraph separator is refused with an error notice before any install offer is made.
TEST(AccountsStoreCopy, ALineThatWouldRunWhenPastedIsRefusedBeforeAnythingIsAsked) {
    const struct {
        const char* name;
        QString line;
        bool copied;
    } cases[] = {
        {"plain", QStringLiteral("ombrix resume codex 42 --cwd '/home/ana/Mes projets/été'"), true},
        {"line feed", QStringLiteral("ombrix resume codex 42\nrm -rf ~"), false},
        {"return", QStringLiteral("ombrix resume codex 42\r"), false},
        {"tab", QStringLiteral("ombrix\tresume"), false},
        {"escape", QStringLiteral("ombrix \x1b[201~resume"), false},
        {"delete", QStringLiteral("ombrix\x7f"), false},
        {"next line (C1)", QStringLiteral("ombrix") + QChar(0x85) + QStringLiteral("id"), false},
        {"line separator", QStringLiteral("ombrix") + QChar(0x2028) + QStringLiteral("id"), false},
        {"paragraph separator", QStringLiteral("ombrix") + QChar(0x2029) + QStringLiteral("id"), false},
    };
    // Each case is run twice, once with an English page and once with a French one, to check both
    // wordings of the refusal.
    for (const bool french : {false, true}) {
        for (const auto& row : cases) {
            SCOPED_TRACE(row.name);
            StoreRig rig;
            // The command is missing, so a line that passed would first be offered an installation.
            rig.attachWith(fixturePage([&](AccountsPageState& p) {
                p.locale = french ? "fr" : "en";
                p.cli = CliWrapperView{"absent", "/x"};
            }));
            Offer offer;
            rig.store->setAskInstall(offer.hook());
            const auto sent = rig.transport->requests().size();
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            ASSERT_TRUE(finish(rig.store->copyCommand(row.line)));
            // A safe line still reaches the install offer because the command is absent; the
            // default answer of false then declines it.
            EXPECT_EQ(offer.asked.size(), row.copied ? 1 : 0);
            // No request goes out in any case: refused lines stop early, and a safe line is
            // declined at the prompt.
            EXPECT_EQ(rig.transport->requests().size(), sent);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            EXPECT_TRUE(rig.chimes.isEmpty());
            if (row.copied) {
                EXPECT_FALSE(rig.store->notice());
                continue;
            }
            ASSERT_TRUE(rig.store->notice());
            EXPECT_TRUE(rig.store->notice()->error);
            EXPECT_EQ(rig.store->notice()->text,
                      french ? QStringLiteral("Cette commande contient un saut de ligne ou un caractère de contrôle : "
                                              "elle n'a pas été copiée.")
                             : QStringLiteral("This command holds a line break or a control character: it was not "
                                              "copied."));
        }
    }
    // With the command installed, a safe line goes straight to the clipboard.
    StoreRig rig;
    // The command is installed here, so no install offer stands between this line and the
    // clipboard.
    rig.attachWith(fixturePage([](AccountsPageState& p) { p.cli = CliWrapperView{"here", "/x"}; }));
    ASSERT_TRUE(finish(rig.store->copyCommand(QStringLiteral("ombrix resume codex 42"))));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ombrix resume codex 42"));
}

// The same gesture is acted on twice. The unchanged fixture's advice moves the session to another
// account through the switch path; with the priority project dropped and the advice turned into an
// interrupt with no destination, it goes through the control path instead.
TEST(AccountsStoreGesture, ActingMovesOrInterruptsTheSession) {
    for (const bool moves : {true, false}) {
        SCOPED_TRACE(moves ? "move" : "interrupt");
        StoreRig rig;
        rig.attachWith(fixturePage([&](AccountsPageState& p) {
            if (moves)
                return;
            p.priorityProject.reset();
            // The fixture must hold advice for this kind, since both the map entry and its
            // optional are dereferenced without a check.
            auto& advice = *(*p.view.adviceByKind)["claude"];
            advice.verb = "interrupt";
            advice.destination.reset();
        }));
        const auto gesture = rig.store->gesture("claude");
        ASSERT_TRUE(gesture);
        const auto view = codec::toJson(fixturePage().view);
        // A successful reply carries its own notice and a fresh view built from the unchanged
        // fixture, and the store shows that notice and plays the done chime.
        rig.transport->answer(
            200, QByteArray::fromStdString(nlohmann::json{{"ok", true}, {"notice", "Done"}, {"view", view}}.dump()));
        ASSERT_TRUE(finish(rig.store->act(*gesture, "claude")));
        const auto body = nlohmann::json::parse(rig.transport->last().body->toStdString());
        if (moves) {
            EXPECT_EQ(rig.transport->last().path, QStringLiteral("/api/accounts/switch"));
            EXPECT_EQ(body["to"], "claude-personal");
        } else {
            EXPECT_EQ(rig.transport->last().path, QStringLiteral("/api/accounts/control"));
            EXPECT_EQ(body["verb"], "interrupt");
        }
        EXPECT_EQ(rig.store->notice()->text, QStringLiteral("Done"));
        EXPECT_EQ(rig.chimes, Sounds{Chime::Sound::done});
    }
}

} // namespace
} // namespace ombrix
