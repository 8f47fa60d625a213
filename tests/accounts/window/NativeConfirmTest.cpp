/*
 * Tests the native confirmation alerts for session and account actions: their wording in English
 * and French with hidden addresses masked, and what happens when the user confirms. Each behaviour
 * test attaches a StoreRig to a fixture page and then gives the store an edited page, so the
 * confirmed action is checked against what the page lists by the time of the answer. Confirming
 * either sends one request or refuses: a refused stop leaves an error notice, a refused account
 * action leaves none. sentAfterLoad drops the first load's path so each assertion sees only the
 * requests the confirmation made. The refresh tests show that askRefresh returns a question only
 * when a listed, readable row costs quota, and sends the refresh straight away otherwise.
 */
#include "accounts/window/NativeConfirm.h"

#include "accounts/service/AccountsStoreRig.h"

#include "WindowTestPrinters.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;
using test::StoreRig;

// Looks up the session by key in the kind's demand. A missing session records a failure but still
// returns a default view, so the calling test runs on and reports its other checks.
AccountDemandSessionView listedSession(const AccountsPageState& page, const QString& kind, const QString& key) {
    const auto demand = page.view.demandFor(kind);
    const auto* session = AccountDemandSessionView::find(demand, key);
    EXPECT_TRUE(session);
    return session ? *session : AccountDemandSessionView{};
}

// The paths sent after the first load.
QList<QString> sentAfterLoad(const StoreRig& rig) {
    QList<QString> paths = rig.paths();
    // removeAll drops every copy of the load path, so a reload made during the test is not counted
    // as a request either.
    paths.removeAll(QStringLiteral("/api/accounts"));
    return paths;
}

TEST(NativeConfirmations, AlertsSayWhatTheyGuardInBothLanguages) {
    // Addresses are hidden on the English page, so the remove alert must show the masked name.
    const auto english = std::optional(fixturePage([](AccountsPageState& p) {
        p.locale = QStringLiteral("en_US");
        p.emailsHidden = true;
    }));
    // The French page leaves addresses shown, which is why the French remove row shows the full
    // address.
    const auto french = std::optional(fixturePage([](AccountsPageState& p) { p.locale = QStringLiteral("fr_FR"); }));
    const AccountView personal = *english->view.account(QStringLiteral("claude-personal"));
    AccountDemandSessionView session =
        listedSession(*english, QStringLiteral("claude"), QStringLiteral("claude:atlas"));
    // The expected titles call the session atlas, the last word of both its key and this working
    // directory.
    session.cwd = QStringLiteral("/home/ana/src/atlas/");
    const struct Row {
        const char* name;
        // Held by reference: the english and french optionals outlive the table.
        const std::optional<AccountsPageState>& state;
        NativeConfirm action;
        NativeAlert expected;
    } rows[] = {
        {"stop",
         english,
         NativeConfirmCase::Stop{session, QStringLiteral("claude")},
         {"Stop atlas ?", "The session will close. Its history remains available.", "Stop", true, "Cancel"}},
        {"stop, in French",
         french,
         NativeConfirmCase::Stop{session, QStringLiteral("claude")},
         {"Arrêter atlas ?", "La session sera fermée. Son historique reste disponible.", "Arrêter", true, "Annuler"}},
        {"remove, the name masked",
         english,
         NativeConfirmCase::Forget{personal},
         {"Remove m••••@••••.org ?", "This account will be removed from Ombrix.", "Remove", true, "Cancel"}},
        {"remove, in French",
         french,
         NativeConfirmCase::Forget{personal},
         {"Retirer me@example.org ?", "Ce compte sera retiré de Ombrix.", "Retirer", true, "Annuler"}},
        {"reset",
         english,
         NativeConfirmCase::Reset{personal},
         {"Use a reset credit?", "This consumes one of the account's reset credits.", "Use credit", true, "Cancel"}},
        {"read",
         english,
         NativeConfirmCase::Read{personal},
         {"Refresh accounts?", "This reads the agents and can consume quota.", "Refresh", false, "Cancel", true}},
        {"refresh, in French",
         french,
         NativeConfirmCase::Refresh{},
         {"Actualiser les comptes ?", "Cette lecture utilise les agents et peut consommer du quota.", "Actualiser",
          false, "Annuler", true}},
        {"install",
         english,
         NativeConfirmCase::InstallCLI{},
         {"Install the ombrix command?", "The terminal command will point to this app.\n/home/ana/.local/bin/ombrix",
          "Install", false, "Cancel", true}},
    };
    // Each alert is built from its own row's page, and the row name marks which case failed.
    for (const Row& row : rows)
        EXPECT_EQ(NativeConfirmations::makeAlert(AccountsPresentation(row.state), row.state, row.action), row.expected)
            << row.name;

    // Replacing only for a command reported exactly "elsewhere"; the command's word stays "ombrix".
    auto elsewhere = std::optional(fixturePage([](AccountsPageState& p) {
        p.locale = QStringLiteral("en_US");
        // The command is reported as tally, yet the expected title still says ombrix; only the
        // path comes from the report.
        p.cliCommand = QStringLiteral("tally");
        // This path holds an address, so with emailsHidden the message shows it masked.
        p.cli = CliWrapperView{QStringLiteral("elsewhere"), QStringLiteral("/opt/ana@studio.example/bin/tally")};
        p.emailsHidden = true;
    }));
    NativeAlert alert =
        NativeConfirmations::makeAlert(AccountsPresentation(elsewhere), elsewhere, NativeConfirmCase::InstallCLI{});
    EXPECT_EQ(alert, (NativeAlert{"Replace the ombrix command?",
                                  "The terminal command will point to this app.\n/o••••@••••.example/bin/tally",
                                  "Replace", true, "Cancel"}));
    // The state is compared case by case: "Elsewhere" is not "elsewhere", so the alert falls back
    // to Install.
    elsewhere->cli->state = QStringLiteral("Elsewhere");
    alert = NativeConfirmations::makeAlert(AccountsPresentation(elsewhere), elsewhere, NativeConfirmCase::InstallCLI{});
    EXPECT_EQ(alert.primary, QStringLiteral("Install"));
    // Without a page, and without a reported command, the sentence keeps its line break.
    const std::optional<AccountsPageState> none;
    // With no page, the locale is passed in directly, and the message ends at its line break
    // because there is no path to append.
    alert = NativeConfirmations::makeAlert(AccountsPresentation(none, QStringLiteral("en_US")), none,
                                           NativeConfirmCase::InstallCLI{});
    EXPECT_EQ(alert, (NativeAlert{"Install the ombrix command?", "The terminal command will point to this app.\n",
                                  "Install", false, "Cancel", true}));
}

// A stop is sent only when the session the question was raised with still matches the listed one
// in every respect the rows vary: verbs and their order, holder, running, launch and key.
TEST(NativeConfirmations, AStopGoesAheadOnlyForTheSameSessionStillOfferingIt) {
    const struct Row {
        const char* name;
        std::function<void(AccountDemandSessionView&)> confirmed; // the copy the question was raised with
        std::function<void(AccountDemandSessionView&)> now;       // the session as the page lists it now
        bool sent;
    } rows[] = {
        {"unchanged", {}, {}, true},
        {"the verbs reordered",
         {},
         [](auto& s) {
             // The same two verbs in another order count as a change, so the comparison is
             // order-sensitive.
             s.control->verbs = {"stop", "interrupt"};
         },
         false},
        {"stop still offered among new verbs", {}, [](auto& s) { s.control->verbs << "move"; }, false},
        {"another holder", {}, [](auto& s) { s.control->holder = 8; }, false},
        {"no longer running", {}, [](auto& s) { s.running = false; }, false},
        {"no longer ours", {}, [](auto& s) { s.launchedByOmbrix = false; }, false},
        {"gone", {}, [](auto& s) { s.key = QStringLiteral("another"); }, false},
        {"confirmed without a control", [](auto& s) { s.control.reset(); }, [](auto& s) { s.control.reset(); }, false},
        {"stop no longer offered", [](auto& s) { s.control->verbs = {"interrupt"}; },
         [](auto& s) { s.control->verbs = {"interrupt"}; }, false},
    };
    for (const Row& row : rows) {
        // A new rig for each row, so requests and notices from one row never reach the next.
        StoreRig rig;
        const AccountsPageState page = fixturePage([](AccountsPageState& p) { p.locale = QStringLiteral("en_US"); });
        rig.attachWith(page);
        AccountDemandSessionView confirmed = listedSession(page, "claude", "claude:atlas");
        if (row.confirmed)
            row.confirmed(confirmed);
        // The store gets a page built afresh, as if a reload arrived between the question and the
        // answer.
        rig.store->setState(fixturePage([&](AccountsPageState& p) {
            p.locale = QStringLiteral("en_US");
            // Edits the first claude session, which these rows take to be claude:atlas; the "gone"
            // row relies on this by renaming its key.
            if (row.now)
                row.now((*p.view.demandByKind)[QStringLiteral("claude")][0]);
        }));
        NativeConfirmations::confirm(*rig.store, NativeConfirmCase::Stop{confirmed, QStringLiteral("claude")});
        // Waits until the store is idle, so any request the confirmation started has been
        // recorded.
        test::spinUntil([&] { return !rig.store->busy(); });
        if (row.sent) {
            ASSERT_EQ(sentAfterLoad(rig), QList<QString>{"/api/accounts/control"}) << row.name;
            const auto body = nlohmann::json::parse(rig.transport->last().body->toStdString());
            EXPECT_EQ(body.value("verb", ""), "stop") << row.name;
            // 7 is the fixture's holder for the atlas session; the "another holder" row changes it
            // to 8.
            EXPECT_EQ(body.value("holder", 0), 7) << row.name;
        } else {
            // A refused stop sends nothing and asks the user to reopen the menu through an error
            // notice.
            EXPECT_TRUE(sentAfterLoad(rig).isEmpty()) << row.name;
            ASSERT_TRUE(rig.store->notice()) << row.name;
            EXPECT_EQ(rig.store->notice()->text, QStringLiteral("This session changed. Open its menu again."))
                << row.name;
            EXPECT_TRUE(rig.store->notice()->error) << row.name;
        }
    }
}

// An account action runs only if the account is still listed and still offers the verb. Otherwise
// nothing is sent and no notice appears.
TEST(NativeConfirmations, AccountActionsRunOnTheFreshAccountOrSilentlyNotAtAll) {
    const struct Row {
        const char* name;
        std::function<NativeConfirm(const AccountView&)> action;
        std::function<void(AccountsPageState&)> edit;
        QList<QString> sent;
    } rows[] = {
        {"remove",
         [](const AccountView& a) { return NativeConfirm(NativeConfirmCase::Forget{a}); },
         {},
         {"/api/accounts/forget"}},
        {"remove a gone account",
         [](const AccountView& a) { return NativeConfirm(NativeConfirmCase::Forget{a}); },
         [](AccountsPageState& p) { p.view.rows.removeIf([](const auto& r) { return r.id == u"codex-main"; }); },
         {}},
        {"remove what no longer may be",
         [](const AccountView& a) { return NativeConfirm(NativeConfirmCase::Forget{a}); },
         [](AccountsPageState& p) { p.view.rows[6].verbs.forget = false; },
         {}},
        {"reset",
         [](const AccountView& a) { return NativeConfirm(NativeConfirmCase::Reset{a}); },
         {},
         {"/api/accounts/reset-credit"}},
        {"reset without credit",
         [](const AccountView& a) { return NativeConfirm(NativeConfirmCase::Reset{a}); },
         [](AccountsPageState& p) { p.view.rows[6].verbs.consumeResetCredit = false; },
         {}},
        {"read",
         [](const AccountView& a) { return NativeConfirm(NativeConfirmCase::Read{a}); },
         {},
         {"/api/accounts/read"}},
        {"read no longer offered",
         [](const AccountView& a) { return NativeConfirm(NativeConfirmCase::Read{a}); },
         [](AccountsPageState& p) { p.view.rows[6].verbs.read = false; },
         {}},
        {"refresh",
         [](const AccountView&) { return NativeConfirm(NativeConfirmCase::Refresh{}); },
         {},
         {"/api/accounts/refresh"}},
        {"install",
         [](const AccountView&) { return NativeConfirm(NativeConfirmCase::InstallCLI{}); },
         {},
         {"/api/accounts/install-cli"}},
    };
    for (const Row& row : rows) {
        StoreRig rig;
        const AccountsPageState page = fixturePage();
        // Guards the index every row's edit uses: row 6 must be codex-main.
        ASSERT_EQ(page.view.rows[6].id, QStringLiteral("codex-main"));
        rig.attachWith(page);
        // The edit goes into a new page given to the store, while the action below is built from
        // the original row.
        rig.store->setState(fixturePage(row.edit));
        // The action carries the stale copy of the row, so confirm must look up the fresh one
        // itself.
        NativeConfirmations::confirm(*rig.store, row.action(page.view.rows[6]));
        test::spinUntil([&] { return !rig.store->busy(); });
        EXPECT_EQ(sentAfterLoad(rig), row.sent) << row.name;
        if (row.sent.isEmpty()) {
            EXPECT_FALSE(rig.store->notice()) << row.name;
        } else if (row.sent.first() != u"/api/accounts/refresh" && row.sent.first() != u"/api/accounts/install-cli") {
            EXPECT_TRUE(QString::fromUtf8(*rig.transport->last().body).contains(u"codex-main")) << row.name;
        }
    }
}

// Only rows that are listed and can be read count towards the cost that makes a refresh ask first.
TEST(NativeConfirmations, ARefreshAsksOnlyWhenAListedReadingCostsQuota) {
    const struct Row {
        const char* name;
        std::function<void(AccountsPageState&)> edit;
        bool asks;
    } rows[] = {
        {"a listed row costs quota", {}, true},
        {"no row costs quota", [](AccountsPageState& p) { p.view.rows[6].readCost = 0; }, false},
        // The duplicate's cost does not count: it is not listed.
        {"only a duplicate costs quota",
         [](AccountsPageState& p) {
             // Row 6 loses its cost altogether, leaving only the unlisted duplicate at row 1 with
             // a cost.
             p.view.rows[6].readCost.reset();
             p.view.rows[1].readCost = 3;
         },
         false},
        {"a costly row that cannot be read, a cheap one that can",
         [](AccountsPageState& p) {
             // Row 6 costs 2 but can no longer be read, so it does not count; row 0 at 0.5 is
             // still enough to ask.
             p.view.rows[6].verbs.read = false;
             p.view.rows[6].readCost = 2;
             p.view.rows[0].readCost = 0.5;
         },
         true},
    };
    for (const Row& row : rows) {
        StoreRig rig;
        rig.attachWith(fixturePage(row.edit));
        const auto asked = NativeConfirmations::askRefresh(*rig.store);
        test::spinUntil([&] { return !rig.store->busy(); });
        EXPECT_EQ(asked.has_value(), row.asks) << row.name;
        if (asked) {
            EXPECT_TRUE(std::holds_alternative<NativeConfirmCase::Refresh>(asked->action)) << row.name;
        }
        // Asking sends nothing yet; not asking sends the refresh at once.
        EXPECT_EQ(sentAfterLoad(rig), row.asks ? QList<QString>{} : QList<QString>{"/api/accounts/refresh"})
            << row.name;
    }
    // Every question is a new one.
    EXPECT_NE(NativeConfirmation(NativeConfirmCase::Refresh{}).id, NativeConfirmation(NativeConfirmCase::Refresh{}).id);
}

} // namespace
} // namespace ombrix
