/*
 * Tests for NativeAccountsRoot, the window root that turns an AccountsStore's state and route into
 * pages, frame controls, menus and confirmation boxes. Each test builds a RootRig, which fills a
 * store with the fixture page, creates a root with a fixed clock and reduced motion, shows it off
 * screen and reloads it. The test then drives routes with go(), replaces the store state or
 * answers requests through the rig's transport, settles, and checks the results. It checks page
 * and row identity across reloads, confirmations and the requests they send, busy and failure
 * states, shortcuts, the content height handed to the store, and behaviour while hidden. It also
 * checks slot factories and animations, and saves PNG pictures of each state for both colour
 * schemes and both locales.
 */
#include "accounts/window/ui/NativeAccountsRoot.h"

#include "WindowPages.h"
#include "accounts/service/AccountsStoreRig.h"
#include "accounts/window/ui/NativeAccountRow.h"
#include "accounts/window/ui/NativeAdviceCard.h"
#include "accounts/window/ui/NativeAgentCard.h"
#include "accounts/window/ui/NativeAgentPage.h"
#include "accounts/window/ui/NativeDemandRow.h"
#include "accounts/window/ui/NativeHomePage.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeSheet.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/PillButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include "WindowTestPrinters.h"
#include "support/TextFits.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;
using test::StoreRig;
using test::kAt;
using test::kMinute;
using test::pageState;
using test::settle;


// A shown root on a store that holds the fixture page, read five minutes after the page.
struct RootRig : test::WindowRig {
    // The root's clock returns this field. Tests that move it, as the older-reading picture does,
    // change every relative time the root reads without building a new rig.
    double now = kAt + 5 * kMinute;

    // With std::nullopt the store is left unattached, so a test can attach it itself and drive a
    // failed or loading first load. The views slots are handed to the root unchanged.
    explicit RootRig(std::optional<AccountsPageState> state = pageState(), NativeAccountsSlots views = {}) {
        if (state)
            rig.attachWith(*state);
        root = std::make_unique<NativeAccountsRoot>(rig.store.get(), std::move(views));
        // The lambda reads now at each call rather than copying it, so a later change to r.now is
        // seen by the next reload.
        root->setClock([this] { return now; });
        KitEnvironment::setReduceMotion(root.get(), true); // pictures and checks of the settled window
        // WA_DontShowOnScreen lets show() make the root visible and lay it out without putting a
        // window on the screen.
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->resize(NativeAccountsRoot::kWidth, 720);
        root->show();
        // The reload comes after show(): a closed root lays out nothing, as
        // AClosedWindowLaysOutNothingUntilItIsShownAgain checks, so the first page is built only
        // now.
        root->reload();
        settle();
    }
};

// The page identity decides reuse. A new state for the same route keeps the page, its cards and
// rows, the open disclosure and the scroll position, and only updates their readings. A route with
// another identity builds a new page.
TEST(NativeAccountsRoot, AReloadUpdatesThePageInPlaceAndANewIdentityBuildsAnother) {
    RootRig r;
    r.go(AccountsRoute::home());
    auto* home = r.page<NativeHomePage>();
    ASSERT_TRUE(home);
    NativeAgentCard* claudeCard = home->card(QStringLiteral("claude"));
    ASSERT_TRUE(claudeCard);
    EXPECT_EQ(claudeCard->reading().name, QStringLiteral("Claude"));
    EXPECT_TRUE(claudeCard->reading().headline.startsWith(QStringLiteral("Until ")));
    // Only the locale changes here. The card's pointer must stay equal while its headline switches
    // from the English prefix to the French one.
    r.store().setState(pageState(QStringLiteral("fr_FR")));
    settle();
    EXPECT_EQ(r.root->page(), home) << "the same page, told again";
    EXPECT_EQ(home->card(QStringLiteral("claude")), claudeCard);
    EXPECT_TRUE(claudeCard->reading().headline.startsWith(QStringLiteral("Jusqu’à ")));

    r.go(AccountsRoute::agent(QStringLiteral("claude")));
    auto* agent = r.page<NativeAgentPage>();
    ASSERT_TRUE(agent);
    EXPECT_EQ(r.root->pageIdentity(), QStringLiteral("agent/claude"));
    NativeDemandRow* atlas = agent->sessionRow(QStringLiteral("claude:atlas"));
    NativeAccountRow* work = agent->accountRow(QStringLiteral("claude-work"));
    ASSERT_TRUE(atlas && work && agent->advice());
    // The disclosure is opened and the view scrolled before the reload, so both can be checked
    // afterwards. The value is read back because the scroll bar may clamp 40 to its maximum.
    agent->advice()->details()->setExpanded(true);
    r.root->scrollArea()->verticalScrollBar()->setValue(40);
    const int scrolled = r.root->scrollArea()->verticalScrollBar()->value();

    // Only the first session's share changes, to 0.5. The row must keep its pointer and show the
    // new value.
    r.store().setState(pageState(QStringLiteral("fr_FR"), [](AccountsPageState& p) {
        (*p.view.demandByKind)[QStringLiteral("claude")][0].share = 0.5;
    }));
    settle();
    EXPECT_EQ(r.page<NativeAgentPage>(), agent);
    EXPECT_EQ(agent->sessionRow(QStringLiteral("claude:atlas")), atlas);
    EXPECT_EQ(agent->accountRow(QStringLiteral("claude-work")), work);
    EXPECT_EQ(atlas->reading().share, 0.5);
    EXPECT_TRUE(agent->advice()->details()->expanded()) << "the disclosure survives the reload";
    EXPECT_EQ(r.root->scrollArea()->verticalScrollBar()->value(), scrolled);

    // Another kind yields the identity "agent/codex", so a different page must stand.
    r.go(AccountsRoute::agent(QStringLiteral("codex")));
    EXPECT_NE(r.page<NativeAgentPage>(), nullptr);
    EXPECT_EQ(r.page<NativeAgentPage>()->kind(), QStringLiteral("codex"));
    EXPECT_EQ(r.root->pageIdentity(), QStringLiteral("agent/codex"));
}

TEST(NativeAccountsRoot, ARowWhoseMenuIsOpenStaysUntilTheMenuCloses) {
    // A label from the service is shown as written: an ampersand is no keyboard mnemonic.
    RootRig r(pageState(QStringLiteral("en_US"), [](AccountsPageState& p) {
        (*(*p.view.demandByKind)[QStringLiteral("claude")][0].targets)[1].label = QStringLiteral("R&D laptop");
    }));
    // The session row is kept while its menu is open, even after the store drops the session. Once
    // the menu closes the row goes, and a Stop confirmed afterwards sends nothing and leaves a
    // notice.
    r.go(AccountsRoute::agent(QStringLiteral("claude")));
    auto* agent = r.page<NativeAgentPage>();
    NativeDemandRow* atlas = agent->sessionRow(QStringLiteral("claude:atlas"));
    ASSERT_TRUE(atlas);
    atlas->menuButton()->openMenu();
    ASSERT_TRUE(atlas->menuOpen());
    QMenu* menu = atlas->menuButton()->menu();
    QStringList entries;
    // Each entry is taken by iconText, and a separator is written as an em dash, so the expected
    // list reads in menu order.
    for (QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("—") : action->iconText());
    EXPECT_EQ(entries,
              (QStringList{"Move to Personal", "Move to R&D laptop", "Interrupt", "Stop", "—", "Clear priority"}));

    // removeFirst drops the first session, the one whose menu is open, from the new state.
    r.store().setState(pageState(QStringLiteral("en_US"), [](AccountsPageState& p) {
        (*p.view.demandByKind)[QStringLiteral("claude")].removeFirst();
    }));
    settle();
    EXPECT_EQ(agent->sessionRow(QStringLiteral("claude:atlas")), atlas) << "kept while its menu is open";
    EXPECT_TRUE(atlas->menuOpen());

    // "Stop" asks first, with the session as the menu showed it.
    menu->actions()[3]->trigger();
    // Stop, index 3 in the list above, has just been triggered. The menu is closed only after
    // that, so the confirmation captures the session as the menu showed it before the row is
    // removed.
    menu->close();
    settle();
    ASSERT_TRUE(r.root->confirmation());
    const auto* stop = std::get_if<NativeConfirmCase::Stop>(&r.root->confirmation()->action);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->session.key, QStringLiteral("claude:atlas"));
    ASSERT_TRUE(r.root->alert());
    EXPECT_EQ(r.root->alert()->text(), QStringLiteral("Stop atlas ?"));
    EXPECT_EQ(agent->sessionRow(QStringLiteral("claude:atlas")), nullptr) << "gone once its menu closed";

    // Confirming now finds the session gone: the changed-session notice, nothing sent.
    const auto sent = r.rig.paths().size();
    for (QAbstractButton* button : r.root->alert()->buttons())
        if (button->text() == u"Stop")
            button->click();
    settle();
    EXPECT_FALSE(r.root->confirmation());
    EXPECT_EQ(r.rig.paths().size(), sent);
    ASSERT_TRUE(r.store().notice());
    EXPECT_EQ(r.store().notice()->text, QStringLiteral("This session changed. Open its menu again."));
}

// Return answers a confirmation as its buttons say. A refresh, a read and an installation have their primary button
// as the default, where the box puts the focus: Return confirms. A destructive question has no default and the focus
// starts on Cancel: Return stops, removes or spends nothing. Return on the focused Cancel cancels every question.
TEST(NativeAccountsRoot, ReturnAnswersEachConfirmationAsItsButtonsSay) {
    // The helper dereferences the optional returned by store().account, so every id used below
    // must exist in the fixture page.
    const auto account = [](RootRig& r, const char* id) { return *r.store().account(QString::fromLatin1(id)); };
    const struct Case {
        const char* name;
        std::function<NativeConfirm(RootRig&)> action;
        const char* confirmed; // what Return sends where the box put the focus; none: nothing
    } cases[] = {
        {"refresh", [](RootRig&) -> NativeConfirm { return NativeConfirmCase::Refresh{}; }, "/api/accounts/refresh"},
        {"read", [&](RootRig& r) -> NativeConfirm { return NativeConfirmCase::Read{account(r, "claude-work-cli")}; },
         "/api/accounts/read"},
        {"install", [](RootRig&) -> NativeConfirm { return NativeConfirmCase::InstallCLI{}; },
         "/api/accounts/install-cli"},
        {"stop",
         [](RootRig& r) -> NativeConfirm {
             // The stop case uses the first demand listed for the kind. The rig is passed in so
             // the value is read from the current store, not captured earlier.
             return NativeConfirmCase::Stop{r.store().demand(QStringLiteral("claude")).first(),
                                            QStringLiteral("claude")};
         },
         nullptr},
        {"forget", [&](RootRig& r) -> NativeConfirm { return NativeConfirmCase::Forget{account(r, "claude-work")}; },
         nullptr},
        {"reset", [&](RootRig& r) -> NativeConfirm { return NativeConfirmCase::Reset{account(r, "claude-work")}; },
         nullptr},
    };
    for (const Case& c : cases)
        for (const bool onCancel : {false, true}) {
            // Each of the six cases runs twice with a fresh rig: once pressing Return where the
            // box placed the focus, once after moving the focus to Cancel, twelve runs in all.
            SCOPED_TRACE(std::string(c.name) + (onCancel ? ", Return on Cancel" : ", Return where the box put it"));
            RootRig r;
            r.go(AccountsRoute::home());
            const qsizetype sent = r.rig.paths().size();
            r.root->ask(c.action(r));
            settle();
            QMessageBox* box = r.root->alert();
            ASSERT_TRUE(box);
            // The focus can only be checked once the box is visible, so this waits up to two
            // seconds for it to appear.
            ASSERT_TRUE(test::spinUntil([&] { return box->isVisible(); }, std::chrono::seconds(2)));
            // With plain text, labels taken from the service are shown literally and never read as
            // markup.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            QAbstractButton* cancel = box->escapeButton();
            ASSERT_TRUE(cancel);
            if (onCancel)
                cancel->setFocus(Qt::TabFocusReason);
            else
                EXPECT_EQ(box->focusWidget() == cancel, c.confirmed == nullptr) << "where the box puts the focus";
            QWidget* focused = box->focusWidget();
            ASSERT_TRUE(qobject_cast<QPushButton*>(focused));
            // The key press and the key release are both sent straight to the focused button, as a
            // keyboard would deliver them, without depending on window focus.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(focused, &down);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(focused, &up);
            settle();
            r.rig.passAnswerTime(std::chrono::milliseconds(5));
            settle();
            EXPECT_FALSE(r.root->confirmation()) << "Return answered the box";
            // mid(sent) keeps only the paths sent during this run.
            const QList<QString> paths = r.rig.paths().mid(sent);
            if (c.confirmed && !onCancel) {
                // A confirming case must send exactly its one path, for example
                // "/api/accounts/refresh" for the refresh case.
                EXPECT_EQ(paths, QList<QString>{QString::fromLatin1(c.confirmed)});
            } else {
                // This branch covers both a Return on Cancel and a destructive box answered where
                // its focus started.
                EXPECT_TRUE(paths.isEmpty()) << paths.join(u' ').toStdString();
                EXPECT_FALSE(r.store().notice()) << "nothing confirmed, nothing said";
            }
        }
}

TEST(NativeAccountsRoot, WhileAnActionRunsEveryControlThatStartsOneWaits) {
    RootRig r;
    r.go(AccountsRoute::agent(QStringLiteral("claude")));
    auto* agent = r.page<NativeAgentPage>();
    ASSERT_TRUE(agent && agent->advice());
    NativeDemandRow* atlas = agent->sessionRow(QStringLiteral("claude:atlas"));
    ASSERT_TRUE(atlas);
    // The four values are the advice button, the session menu button, the refresh button and the
    // frame spinner. Idle reads true, true, true, false; busy reads the opposite.
    const auto waiting = [&] {
        return std::vector<bool>{agent->advice()->button()->isEnabled(), atlas->menuButton()->isEnabled(),
                                 r.root->refreshButton()->isEnabled(), r.root->frame().spinner};
    };
    EXPECT_EQ(waiting(), (std::vector<bool>{true, true, true, false}));

    // The answer is held for 40 ms, so the store stays busy until passAnswerTime(40) below
    // releases it.
    r.rig.transport->answer(200, "{}", std::chrono::milliseconds(40));
    agent->advice()->button()->click();
    settle();
    ASSERT_TRUE(r.store().busy());
    EXPECT_EQ(waiting(), (std::vector<bool>{false, false, false, true}));
    EXPECT_FALSE(agent->advice()->details()->header()->isHidden()) << "the details still open";

    r.rig.passAnswerTime(std::chrono::milliseconds(40));
    settle();
    ASSERT_FALSE(r.store().busy());
    EXPECT_EQ(waiting(), (std::vector<bool>{true, true, true, false}));
}

TEST(NativeAccountsRoot, TryAgainLoadsAfreshAndTheBannerIsDismissedEvenForAnError) {
    // No state is given, so the store is attached here. The 500 answer is queued first, so the
    // very first load fails.
    RootRig r(std::nullopt);
    r.rig.transport->answer(500, R"({"error":"down"})");
    r.store().attach(r.rig.client());
    // The frame's checks make sense only once the failed load has finished.
    ASSERT_TRUE(test::spinUntil([&] { return !r.store().loading(); }));
    settle();
    ASSERT_EQ(r.root->frame().body, NativeFrameReading::Body::failure);
    EXPECT_TRUE(r.root->retryButton()->isVisibleTo(r.root.get()));
    // A failure with no page yet shows the failure body, not a banner over content.
    EXPECT_FALSE(r.root->frame().banner) << "no banner before the first page";
    EXPECT_FALSE(r.root->scrollArea()->isVisibleTo(r.root.get()));
    ASSERT_TRUE(r.root->retryButton()->isEnabled());

    // The retry is answered with the fixture page. Two paths are expected: the failed load and the
    // retry.
    r.rig.transport->answer(200, test::json(pageState()));
    r.root->retryButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return r.store().state().has_value() && !r.store().loading(); }));
    settle();
    EXPECT_EQ(r.rig.paths().size(), 2);
    EXPECT_FALSE(r.store().notice());
    EXPECT_EQ(r.root->frame().body, NativeFrameReading::Body::content);
    EXPECT_TRUE(r.root->scrollArea()->isVisibleTo(r.root.get()));

    // The second argument marks the notice as an error. The banner must still appear and be
    // dismissable.
    r.store().show(QStringLiteral("Reading refused"), true);
    settle();
    ASSERT_TRUE(r.root->frame().banner);
    EXPECT_TRUE(r.root->dismissButton()->isVisibleTo(r.root.get()));
    r.root->dismissButton()->click();
    settle();
    EXPECT_FALSE(r.store().notice());
    EXPECT_FALSE(r.root->dismissButton()->isVisibleTo(r.root.get()));
}

TEST(NativeAccountsRoot, ControlsAndShortcutsFollowTheRoute) {
    RootRig r;
    // The shortcut is found by its key among the root's QShortcut children. It is nullptr if none
    // is bound, which the ASSERT below rejects.
    const auto shortcut = [&](QKeySequence keys) -> QShortcut* {
        for (QShortcut* found : r.root->findChildren<QShortcut*>())
            if (found->key() == keys)
                return found;
        return nullptr;
    };
    QShortcut* back = shortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    QShortcut* settings = shortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QShortcut* overview = shortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    ASSERT_TRUE(back && settings && overview);

    // On home there is nothing to go back to and the overview is already shown, so back and
    // overview are disabled and the back button is hidden.
    r.go(AccountsRoute::home());
    EXPECT_EQ(r.root->backButton()->objectName(), QStringLiteral("accounts-back"));
    EXPECT_FALSE(r.root->backButton()->isVisibleTo(r.root.get()));
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_FALSE(overview->isEnabled());
    EXPECT_TRUE(r.root->refreshButton()->isVisibleTo(r.root.get()));

    r.go(AccountsRoute::agent(QStringLiteral("codex")));
    EXPECT_TRUE(r.root->backButton()->isVisibleTo(r.root.get()));
    EXPECT_TRUE(overview->isEnabled());
    // Emitting activated runs the shortcut's action directly, without routing a key press through
    // the window.
    emit overview->activated();
    settle();
    EXPECT_EQ(r.store().route(), AccountsRoute::home());
    emit settings->activated();
    settle();
    // Preferences hides refresh and the options menu, and enables back.
    EXPECT_EQ(r.store().route(), AccountsRoute::preferences());
    EXPECT_FALSE(r.root->refreshButton()->isVisibleTo(r.root.get()));
    EXPECT_FALSE(r.root->optionsButton()->isVisibleTo(r.root.get()));
    EXPECT_TRUE(back->isEnabled());
    emit back->activated();
    settle();
    EXPECT_EQ(r.store().route(), AccountsRoute::home());

    // "Add account" starts a sign-in from nothing.
    r.store().setLoginKind(QStringLiteral("codex"));
    // A login kind and an account name are set first, so the test can see that "Add account"
    // clears both.
    r.store().setLoginAccountName(QStringLiteral("codex-main"));
    r.root->optionsButton()->openMenu();
    QMenu* menu = r.root->optionsButton()->menu();
    ASSERT_TRUE(menu);
    // The first action of the options menu is taken here to be "Add account".
    menu->actions().first()->trigger();
    menu->close();
    settle();
    EXPECT_EQ(r.store().route(), AccountsRoute::add());
    EXPECT_FALSE(r.store().loginKind());
    EXPECT_TRUE(r.store().loginAccountName().isEmpty());
}

TEST(NativeAccountsRoot, TheContentHeightIsHandedToTheStoreAfterLayoutForItsRoute) {
    RootRig r;
    r.go(AccountsRoute::agent(QStringLiteral("claude")));
    // The height reaches the store only after layout, so the test waits up to two seconds for it
    // rather than reading it at once.
    ASSERT_TRUE(test::spinUntil([&] { return r.store().contentHeight().has_value(); }, std::chrono::seconds(2)));
    const double agentHeight = *r.store().contentHeight();
    EXPECT_NEAR(agentHeight, r.root->contentHeight(), 1);
    // The agent page, with sessions, advice and four accounts, must pass 400. The missing-account
    // page below must be under a third of that.
    EXPECT_GT(agentHeight, 400) << "sessions, advice and four accounts";

    // An id absent from the fixture leads to a page with identity "missing/<id>".
    r.go(AccountsRoute::account(QStringLiteral("nobody")));
    ASSERT_TRUE(test::spinUntil([&] { return r.store().contentHeight().has_value(); }, std::chrono::seconds(2)));
    EXPECT_LT(*r.store().contentHeight(), agentHeight / 3) << "one empty line";
    EXPECT_EQ(r.root->pageIdentity(), QStringLiteral("missing/nobody"));
}

TEST(NativeAccountsRoot, AClosedWindowLaysOutNothingUntilItIsShownAgain) {
    RootRig r;
    r.go(AccountsRoute::home());
    r.root->hide();
    // The route changes while the root is hidden. Its page and title must stay on home until
    // show().
    r.store().showDesignRoute(AccountsRoute::agent(QStringLiteral("codex")));
    settle();
    EXPECT_EQ(r.root->pageIdentity(), QStringLiteral("home"));
    EXPECT_EQ(r.root->frame().title, QStringLiteral("Accounts"));
    r.root->show();
    settle();
    EXPECT_EQ(r.root->pageIdentity(), QStringLiteral("agent/codex"));
    EXPECT_EQ(r.root->frame().title, QStringLiteral("Codex"));
}

TEST(NativeAccountsRoot, AWindowKeptCurrentWhileHiddenTakesAChangeOnceTheStoreRests) {
    RootRig r;
    r.go(AccountsRoute::home());
    r.root->hide();
    // This is the same hidden change as the previous test. Here the root is asked to keep current
    // afterwards.
    r.store().showDesignRoute(AccountsRoute::agent(QStringLiteral("codex")));
    settle();
    ASSERT_EQ(r.root->pageIdentity(), QStringLiteral("home"));
    // Asked to, it catches up at once, still hidden.
    r.root->keepCurrentWhileHidden();
    // keepCurrentWhileHidden builds the pending page at once, even though the root is still
    // hidden.
    EXPECT_EQ(r.root->pageIdentity(), QStringLiteral("agent/codex"));
    EXPECT_EQ(r.root->frame().title, QStringLiteral("Codex"));
    // A later change is taken once the store has rested, not when the window shows.
    r.store().showDesignRoute(AccountsRoute::agent(QStringLiteral("claude")));
    // A single settle is not enough. The page stays on codex until the store rests, which the spin
    // below waits up to five seconds for.
    settle();
    EXPECT_EQ(r.root->pageIdentity(), QStringLiteral("agent/codex")) << "a burst of changes is taken at once";
    ASSERT_TRUE(test::spinUntil([&] { return r.root->pageIdentity() == u"agent/claude"; }, std::chrono::seconds(5)));
    EXPECT_FALSE(r.root->isVisible());
    // Shown, it shows the page made while hidden, and hands its height over as a page made on showing does.
    const NativePage* made = r.root->page();
    r.root->show();
    settle();
    EXPECT_EQ(r.root->page(), made);
    ASSERT_TRUE(test::spinUntil([&] { return r.store().contentHeight().has_value(); }, std::chrono::seconds(2)));
    EXPECT_NEAR(*r.store().contentHeight(), r.root->contentHeight(), 1);
}

TEST(NativeAccountsRoot, SlotsPlugTheirPagesAndSheetsIn) {
    int accountPages = 0;
    int renameSheets = 0;
    NativeAccountsSlots views;
    // The slot counts its calls and names the page after the account id, so the test can tell
    // which account built it and how often.
    views.accountPage = [&](NativeAccountsRoot&, const QString& id) {
        ++accountPages;
        auto* page = new NativePage;
        page->setObjectName(id);
        return page;
    };
    // The sheet is parented to the given widget and named after the account id, so it can be found
    // under the root's window.
    views.renameSheet = [&](AccountsStore&, const AccountView& account, QWidget* parent) {
        ++renameSheets;
        auto* sheet = new QDialog(parent);
        sheet->setObjectName(account.id);
        return sheet;
    };
    RootRig r(pageState(), std::move(views));
    r.go(AccountsRoute::account(QStringLiteral("codex-main")));
    ASSERT_TRUE(r.root->page());
    EXPECT_EQ(r.root->page()->objectName(), QStringLiteral("codex-main"));
    r.store().setState(pageState(QStringLiteral("fr_FR")));
    settle();
    EXPECT_EQ(accountPages, 1) << "kept for the same account";
    r.go(AccountsRoute::account(QStringLiteral("codex-spare")));
    EXPECT_EQ(accountPages, 2);

    // Setting a rename builds the sheet through the slot. Rejecting it must clear renaming, and
    // the slot must have run only once.
    r.root->setRenaming(NativeRename{*r.store().account(QStringLiteral("codex-spare"))});
    ASSERT_TRUE(r.root->renaming());
    auto* sheet = r.root->window()->findChild<QDialog*>(QStringLiteral("codex-spare"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();
    settle();
    EXPECT_FALSE(r.root->renaming()) << "closing the sheet clears it";
    EXPECT_EQ(renameSheets, 1);
}

TEST(NativeAccountRow, TheJustSignedInHighlightFadesUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        QWidget window;
        KitEnvironment::setReduceMotion(&window, reduce);
        auto* row = new NativeAccountRow(&window);
        double seconds = 100;
        // The row reads this clock at each call. Advancing seconds by hand moves the fade without
        // timers.
        row->setAnimationClock([&] { return seconds; });
        NativeAccountReading reading;
        reading.id = QStringLiteral("a1");
        // A recent reading sets the highlight to 1 in both motion settings.
        reading.recent = true;
        row->setReading(reading);
        EXPECT_EQ(row->highlight(), 1) << reduce;
        // Once recent is cleared, reduced motion drops the highlight to 0 at once. Otherwise it
        // starts at 1 at the same clock reading, is between 0 and 1 after 0.1 s, and is 0 after 2
        // s more.
        reading.recent = false;
        row->setReading(reading);
        if (reduce) {
            EXPECT_EQ(row->highlight(), 0);
        } else {
            EXPECT_EQ(row->highlight(), 1) << "it fades, from where it stood";
            seconds += 0.1;
            EXPECT_GT(row->highlight(), 0);
            EXPECT_LT(row->highlight(), 1);
            seconds += 2;
            EXPECT_EQ(row->highlight(), 0);
        }
    }
}

TEST(NativeAccountsRoot, ARouteChangeFadesByTheSpringUnlessMotionIsReducedOrAKeyMovedIt) {
    // Only a click with motion allowed fades. Reduced motion and a key-driven change switch pages
    // without one.
    const struct Case {
        const char* name;
        bool reduce;
        bool keyPress;
        bool fades;
    } cases[] = {
        {"a click", false, false, true},
        {"reduced motion", true, false, false},
        {"a key press", false, true, false},
    };
    for (const Case& c : cases) {
        RootRig r;
        double seconds = 50;
        // The root reads its animation clock at each call, so fading() follows seconds as the test
        // advances it.
        r.root->setAnimationClock([&] { return seconds; });
        KitEnvironment::setReduceMotion(r.root.get(), c.reduce);
        // The first route change goes to preferences. Advancing five seconds lets any fade from it
        // end before the change under test.
        r.go(AccountsRoute::preferences());
        seconds += 5;
        ASSERT_FALSE(r.root->fading()) << c.name;
        // keyPress on the rig marks the next route change as made by a key.
        r.rig.keyPress = c.keyPress;
        r.go(AccountsRoute::agent(QStringLiteral("claude")));
        EXPECT_EQ(r.root->fading(), c.fades) << c.name;
        EXPECT_EQ(r.root->pageIdentity(), QStringLiteral("agent/claude")) << "the new page stands at once";
        seconds += 0.1;
        EXPECT_EQ(r.root->fading(), c.fades) << c.name;
        seconds += 2; // a critically damped spring of 0.3 s has settled long before
        EXPECT_FALSE(r.root->fading()) << c.name;
        // An update of the same page is no route change.
        seconds += 1;
        // A new state for the same route keeps the page identity, so no fade may start even when
        // motion is allowed.
        r.store().setState(pageState(QStringLiteral("fr_FR")));
        settle();
        EXPECT_FALSE(r.root->fading()) << c.name;
    }
}

// ---- pictures ------------------------------------------------------------------------------------------------

QString outputFolder() {
    // mkpath creates the folder if missing and succeeds if it already exists, so each save can
    // call this again.
    const QString folder = test::outputPath(QStringLiteral("accounts-window"));
    QDir().mkpath(folder);
    return folder;
}

QImage render(QWidget* widget) {
    // The image is twice the widget's size with a device pixel ratio of 2. The widget paints in
    // its own logical coordinates at double resolution.
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // The transparent fill keeps any area the widget does not paint clear in the saved picture.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget->render(&painter);
    return image;
}

// The root as tall as its content, as the popover would size it.
QImage renderFitted(RootRig& r) {
    settle();
    // chrome is the height the root uses outside the scroll area. For example, a 720 root with a
    // 660 scroll area has a chrome of 60.
    const int chrome = r.root->height() - r.root->scrollArea()->height();
    const bool content = r.root->scrollArea()->isVisible();
    // With content, the root becomes content height plus chrome; for example, 500 plus 60 gives
    // 560. Loading and failure have no scroll area, so they take a fixed 260.
    r.root->resize(NativeAccountsRoot::kWidth, content ? int(r.root->contentHeight()) + chrome : 260);
    settle();
    return render(r.root.get());
}

TEST(NativeAccountsRoot, RendersEveryStateInBothAppearancesAndLanguages) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const QString& locale : {QStringLiteral("en_US"), QStringLiteral("fr_FR")}) {
            // The suffix joins the scheme and the locale's first two letters, for example
            // "-dark-fr.png".
            const QString suffix =
                QStringLiteral("-%1-%2.png")
                    .arg(scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         locale.left(2));
            QList<std::pair<QString, QImage>> shots;
            // Each shot builds a fresh rig, sets the scheme, runs the stage, reloads and renders
            // the fitted root, and fails if any text is cut. A shot with content is also rendered
            // at half its height.
            const auto shoot = [&](const QString& name, const std::function<void(RootRig&)>& stage,
                                   std::optional<AccountsPageState> state) {
                RootRig r(std::move(state));
                KitEnvironment::setScheme(r.root.get(), scheme);
                stage(r);
                r.root->reload();
                shots.append({name, renderFitted(r)});
                // Any text the check reports as not fitting fails the shot. describe(cut) lists
                // them.
                const QList<test::CutText> cut = test::cutTexts(*r.root);
                EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << suffix.toStdString() << "\n" << test::describe(cut);
                // Loading and failure show no scroll area, so there is no scrolled variant to
                // take.
                if (!r.root->scrollArea()->isVisible())
                    return;
                // Half as tall, as on a small screen: the column gives the scroll bar its width.
                const int chrome = r.root->height() - r.root->scrollArea()->height();
                // The scroll area gets half the content height; for example, 800 of content leaves
                // 400 visible. The scroll bar must then show.
                r.root->resize(NativeAccountsRoot::kWidth, chrome + int(r.root->contentHeight()) / 2);
                settle();
                EXPECT_TRUE(r.root->scrollArea()->verticalScrollBar()->isVisible()) << name.toStdString();
                shots.append({name + QStringLiteral("-scrolled"), render(r.root.get())});
                const QList<test::CutText> scrolled = test::cutTexts(*r.root);
                EXPECT_TRUE(scrolled.isEmpty()) << name.toStdString() << suffix.toStdString() << " scrolled\n"
                                                << test::describe(scrolled);
            };
            const auto statePage = [&](const std::function<void(AccountsPageState&)>& edit = {}) {
                return std::optional(pageState(locale, edit));
            };
            // Loading and failure start with no state, so no page exists behind them.
            shoot(
                QStringLiteral("loading"), [](RootRig& r) { r.store().setLoading(true); }, std::nullopt);
            shoot(
                QStringLiteral("failure"),
                [](RootRig& r) { r.store().show(QStringLiteral("Could not reach the accounts service"), true); },
                std::nullopt);
            shoot(
                QStringLiteral("home"), [](RootRig& r) { r.go(AccountsRoute::home()); }, statePage());
            shoot(
                QStringLiteral("agent"),
                [](RootRig& r) {
                    r.go(AccountsRoute::agent(QStringLiteral("claude")));
                    r.page<NativeAgentPage>()->advice()->details()->setExpanded(true);
                },
                statePage([](AccountsPageState& p) {
                    // The wall and the advice's before and after times are set at 125 and 260
                    // minutes after kAt. This fills the expanded advice details drawn in this
                    // shot.
                    p.view.fleetWall->insert(QStringLiteral("claude"), kAt + 125 * kMinute);
                    p.view.adviceByKind->find(QStringLiteral("claude")).value()->wallBefore = kAt + 125 * kMinute;
                    p.view.adviceByKind->find(QStringLiteral("claude")).value()->wallAfter = kAt + 260 * kMinute;
                }));
            shoot(
                QStringLiteral("agent-codex"), [](RootRig& r) { r.go(AccountsRoute::agent(QStringLiteral("codex"))); },
                statePage());
            shoot(
                QStringLiteral("vanished-account"),
                [](RootRig& r) { r.go(AccountsRoute::account(QStringLiteral("nobody"))); }, statePage());
            shoot(
                QStringLiteral("error-banner"),
                [&](RootRig& r) {
                    r.go(AccountsRoute::home());
                    // The banner text follows the shot's locale, and emailsHidden is set in the
                    // state.
                    r.store().show(locale.startsWith(u"fr") ? QStringLiteral("Lecture refusée pour ana@studio.example")
                                                            : QStringLiteral("Reading refused for ana@studio.example"),
                                   true);
                },
                statePage([](AccountsPageState& p) { p.emailsHidden = true; }));
            // The rig clock is moved back to 31 minutes after kAt before the page is built. The
            // readings are then shown from that earlier time.
            shoot(
                QStringLiteral("older-reading"),
                [](RootRig& r) {
                    r.now = kAt + 31 * kMinute;
                    r.go(AccountsRoute::home());
                },
                statePage());
            for (const auto& [name, image] : shots) {
                ASSERT_FALSE(image.isNull()) << name.toStdString();
                EXPECT_TRUE(image.save(QDir(outputFolder()).filePath(name + suffix))) << name.toStdString();
                // The window colour fills the corner of every picture.
                const QColor corner = image.pixelColor(2, image.height() / 2);
                EXPECT_EQ(corner.lightness() < 128, scheme == ColorScheme::dark) << name.toStdString();
            }

            // The alerts, as the platform's message box draws them.
            RootRig r(std::optional(pageState(locale, [](AccountsPageState& p) {
                // This state carries a CLI wrapper view, which the alerts below are drawn from.
                p.cli = CliWrapperView{QStringLiteral("elsewhere"), QStringLiteral("/usr/local/bin/ombrix")};
            })));
            // The state is copied once. Every alert is built from the same account and demand.
            const AccountsPageState shown = *r.store().state();
            const AccountView account = *shown.view.account(QStringLiteral("claude-personal"));
            const auto demand = shown.view.demandFor(QStringLiteral("claude"));
            // Six alerts share one rig. Each is asked, rendered and rejected before the next, so
            // only one box is open at a time.
            const std::pair<const char*, NativeConfirm> alerts[] = {
                {"stop", NativeConfirmCase::Stop{demand.first(), QStringLiteral("claude")}},
                {"forget", NativeConfirmCase::Forget{account}},
                {"reset", NativeConfirmCase::Reset{account}},
                {"read", NativeConfirmCase::Read{account}},
                {"refresh", NativeConfirmCase::Refresh{}},
                {"install-cli", NativeConfirmCase::InstallCLI{}},
            };
            for (const auto& [name, action] : alerts) {
                r.root->ask(action);
                settle();
                QMessageBox* box = r.root->alert();
                ASSERT_TRUE(box) << name;
                // adjustSize gives the box its laid-out size before rendering, since it is
                // rendered without being shown.
                box->adjustSize();
                EXPECT_TRUE(render(box).save(
                    QDir(outputFolder()).filePath(QStringLiteral("alert-") + QString::fromLatin1(name) + suffix)));
                box->reject();
                settle();
            }
        }
    }
}

// A confirmation is a sheet over the window: a dialog of it under its own title, with no frame of its own (so no
// minimise, maximise or clipped title bar), hung from its top, the title written whole in bold inside; Escape
// cancels and sends nothing.
TEST(NativeAccountsRoot, AConfirmationIsASheetOfTheWindowAndEscapeCancelsIt) {
    // Each locale is paired with the title it must show.
    for (const auto& [locale, title] : {std::pair{QStringLiteral("en_US"), QStringLiteral("Refresh accounts?")},
                                        std::pair{QStringLiteral("fr_FR"), QStringLiteral("Actualiser les comptes ?")}}) {
        RootRig r(pageState(locale));
        r.go(AccountsRoute::home());
        const auto sent = r.rig.paths().size();
        r.root->refreshButton()->click();
        settle();
        QMessageBox* box = r.root->alert();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), title);
        // The box hangs from the root's window as a window-modal, frameless dialog, not as a
        // separate top-level window.
        EXPECT_EQ(box->parentWidget(), r.root->window());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->windowType(), Qt::Dialog);
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(NativeSheet::hung(box));
        ASSERT_TRUE(test::spinUntil([&] { return box->isVisible(); }, std::chrono::seconds(2)));
        const QRect available = r.root->window()->screen()->availableGeometry();
        // The shown geometry must match what NativeSheet::placement computes from the window's
        // geometry, the box size and the screen's available area.
        EXPECT_EQ(box->geometry(), NativeSheet::placement(r.root->window()->geometry(), box->size(), available));
        const auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), title);
        EXPECT_TRUE(text->font().bold());
        // A label narrower than its size hint would clip the bold title.
        EXPECT_GE(text->width(), text->sizeHint().width()) << "the title reads whole";

        // Escape must be accepted by the box, clear the confirmation and leave the request count
        // unchanged.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &escape);
        settle();
        EXPECT_TRUE(escape.isAccepted());
        EXPECT_FALSE(r.root->confirmation());
        EXPECT_EQ(r.rig.paths().size(), sent);
    }
}

// A menu of the window takes Escape for itself: it closes, and the key goes no further.
TEST(NativeAccountsRoot, EscapeClosesAnOpenMenuAndGoesNoFurther) {
    RootRig r;
    r.go(AccountsRoute::home());
    r.root->optionsButton()->openMenu();
    QMenu* menu = r.root->optionsButton()->menu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(test::spinUntil([&] { return menu->isVisible(); }, std::chrono::seconds(2)));
    // The key is sent to the menu itself. Accepting it and closing the menu must leave the root
    // open.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &escape);
    settle();
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_FALSE(r.root->optionsButton()->menuOpen());
    EXPECT_TRUE(r.root->isVisible());
}

// What the refresh button asks first decides: taken, the window neither asks nor reads; left, the window's own
// rule asks before a read that costs quota.
TEST(NativeAccountsRoot, TheRefreshGoesFirstToWhatTheApplicationSetsForIt) {
    for (const bool taken : {true, false}) {
        RootRig r;
        r.go(AccountsRoute::home());
        int asked = 0;
        // The hook is called once per click. Returning true takes the refresh, so no box opens.
        // Returning false lets the window show its own confirmation.
        r.root->setRefreshFirst([&] {
            ++asked;
            return taken;
        });
        const auto sent = r.rig.paths().size();
        r.root->refreshButton()->click();
        settle();
        EXPECT_EQ(asked, 1);
        // When the refresh is taken, no alert appears. When it is left, the alert opens but is not
        // answered.
        EXPECT_EQ(r.root->alert() != nullptr, !taken) << taken;
        // In both cases nothing is sent: the hook sends nothing itself, and the unanswered alert
        // has not confirmed.
        EXPECT_EQ(r.rig.paths().size(), sent) << taken;
    }
}

} // namespace
} // namespace ombrix
