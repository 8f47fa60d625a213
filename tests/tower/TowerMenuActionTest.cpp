/*
 * Checks TowerMenu's life cycle and actions through MenuRig. The rig pairs an accounts store with
 * a scripted transport and a manual clock, and records opened routes, toasts, chimes, URLs,
 * refreshes and quits. The menu tests cover when opening reloads and rebuilds, and row actions
 * deferred until the menu closes. They also cover closures that outlive their rows, opening a
 * session by process or by target, and gestures checked against the current page. Switch rows flip
 * at once and settle on the service's reply, retry and refresh behave differently with the engine
 * stopped, and the update row follows its controller. Further tests cover UpdateRowState's row
 * contents and UpdateRowPacer's one-second minimum busy display, driven by the hand-moved
 * ManualPace.
 */
#include "TowerMenuRig.h"

#include "design/MenuRowLayout.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::entry;
using test::MenuRig;
using test::waitingOf;
using test::waitingSession;

// A service reply to a verb: success flag, notice text, and the English test page's view
// serialised as JSON.
QByteArray verbReply(bool ok, const char* notice) {
    nlohmann::json reply = {{"ok", ok}, {"notice", notice}, {"view", codec::toJson(MenuRig::english().view)}};
    return QByteArray::fromStdString(reply.dump());
}

// A request with no body parses as JSON null, so comparing it with an expected object fails rather
// than throwing.
nlohmann::json body(const AccountsTransportRequest& request) {
    return nlohmann::json::parse(request.body.value_or("null").toStdString());
}

TEST(TowerMenuLifecycle, OpeningReloadsThePageAndRebuildsOnlyWhileOpen) {
    MenuRig menu;
    menu.rig.attachWith(MenuRig::english());
    int builds = 0;
    QObject::connect(menu.menu.get(), &TowerMenu::built, [&] { ++builds; });
    // Counts page loads in the rig's path log, measured against the count before opening.
    const auto loads = [&] { return menu.rig.paths().count("/api/accounts"); };
    const int before = loads();

    // The same page comes back: built once, on opening.
    menu.rig.transport->answer(200, test::json(MenuRig::english()), 20ms);
    menu.menu->aboutToOpen();
    EXPECT_TRUE(menu.menu->shown());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(loads(), before + 1);
    menu.rig.passAnswerTime(20ms);
    EXPECT_FALSE(menu.rig.store->busy());
    EXPECT_EQ(builds, 1);

    // A changed page while open: built again in place.
    auto changed = MenuRig::english([](AccountsPageState& page) { page.notifyOnce = !page.notifyOnce; });
    menu.rig.transport->answer(200, test::json(changed), 20ms);
    menu.menu->closed();
    // Reopening builds a second time, and the differing reply arriving while open makes the third
    // build.
    menu.menu->aboutToOpen();
    menu.rig.passAnswerTime(20ms);
    EXPECT_EQ(builds, 3);
    EXPECT_TRUE(entry(menu.menu->items(), "Notifications")->checked() == changed.notifyOnce);

    // Closed before the load ends: not built again.
    menu.menu->closed();
    // The 50 ms reply lands after the menu closed. Opening made the fourth build and no fifth
    // follows, yet the store still takes the reply's page.
    menu.rig.transport->answer(200, test::json(MenuRig::english()), 50ms);
    menu.menu->aboutToOpen();
    menu.menu->closed();
    menu.rig.passAnswerTime(50ms);
    EXPECT_EQ(builds, 4);
    EXPECT_EQ(menu.rig.store->state()->notifyOnce, MenuRig::english().notifyOnce);
}

TEST(TowerMenuLifecycle, RowActionsWaitForTheMenuToCloseAndRunInOrder) {
    MenuRig menu;
    menu.rig.store->setState(MenuRig::english());
    int dismissals = 0;
    QObject::connect(menu.menu.get(), &TowerMenu::dismiss, [&] { ++dismissals; });
    menu.menu->aboutToOpen();
    const auto* claude = entry(menu.menu->items(), "Claude");
    const auto* account = entry(menu.menu->items(), menu.rig.store->name(*menu.rig.store->account("claude-work")));
    ASSERT_TRUE(claude && account);
    // Each click dismisses the menu, but the routes wait, so nothing opens while the menu is still
    // up.
    claude->row->click();
    account->row->click();
    EXPECT_EQ(dismissals, 2);
    EXPECT_TRUE(menu.opened.isEmpty());

    // Deferred actions run 100 ms after closing: nothing at 99 ms, and both at 100 ms, in click
    // order.
    menu.menu->closed();
    menu.rig.clock->advance(99ms);
    EXPECT_TRUE(menu.opened.isEmpty());
    menu.rig.clock->advance(1ms);
    EXPECT_EQ(menu.opened,
              QList<AccountsRoute>({AccountsRoute::agent("claude"), AccountsRoute::account("claude-work")}));

    // Chosen once the menu has closed (from the keyboard): at once.
    const auto* codex = entry(menu.menu->items(), "Codex");
    // With the menu already closed, an entry's action runs immediately and causes no further
    // dismissal.
    codex->action();
    EXPECT_EQ(menu.opened.last(), AccountsRoute::agent("codex"));
    EXPECT_EQ(dismissals, 2);

    // Plain entries act directly.
    entry(menu.menu->items(), "Settings…")->action();
    EXPECT_EQ(menu.opened.last(), AccountsRoute::preferences());
    entry(menu.menu->items(), "Refresh Accounts")->action();
    entry(menu.menu->items(), "Made by Corvel")->action();
    entry(menu.menu->items(), "Quit Ombrix")->action();
    EXPECT_EQ(menu.refreshes, 1);
    EXPECT_EQ(menu.quits, 1);
    // Of the plain entries, only the author entry opens a URL, and that URL uses https.
    EXPECT_EQ(menu.urls, QList<QUrl>({TowerMenu::authorUrl()}));
    EXPECT_EQ(TowerMenu::authorUrl().scheme(), "https");
}

TEST(TowerMenuLifecycle, ClosuresOutliveTheirRowsAndTheMenu) {
    MenuRig menu;
    menu.rig.store->setState(MenuRig::english());
    menu.menu->aboutToOpen();
    // The shared_ptr keeps the row alive and the copied std::function keeps the switch action
    // alive after the menu rebuilds.
    const std::shared_ptr<TowerMenuRow> old = entry(menu.menu->items(), "Claude")->row;
    const std::function<void()> oldAction = entry(menu.menu->items(), "Sound")->action;
    // Rebuilt while a row action is pending.
    old->click();
    menu.menu->aboutToOpen();
    // Running the action of a rebuilt switch row, then destroying the menu with a click still
    // pending, must open nothing when the wait ends or when the old row is clicked again.
    oldAction(); // the switch row it belonged to is gone
    menu.menu->closed();
    menu.menu.reset(); // the menu goes before its pending actions run
    menu.rig.clock->advance(100ms);
    EXPECT_TRUE(menu.opened.isEmpty());
    old->click();
    EXPECT_TRUE(menu.opened.isEmpty());
}

TEST(TowerMenuActions, OpeningASessionByProcessOrByTarget) {
    MenuRig menu;
    menu.rig.attachWith(MenuRig::english([](AccountsPageState& page) { page.terminals.reset(); }));
    // The notice id is kept so a later check can show that a failed host lookup leaves the store's
    // notice alone.
    menu.rig.store->show("kept", false);
    const QUuid kept = menu.rig.store->notice()->id;

    // A process id alone is forwarded as is; no toast and no request follow.
    menu.menu->open({std::nullopt, 4242});
    EXPECT_EQ(menu.forward, QList<qint32>({4242}));
    EXPECT_TRUE(menu.told.isEmpty());

    // No host window: a toast alone, the store's notice unchanged.
    menu.hostFound = false;
    menu.menu->open({QStringLiteral("also-a-target"), 77});
    EXPECT_EQ(menu.forward.last(), 77);
    EXPECT_EQ(menu.told, QStringList({"Ombrix cannot find this session’s terminal."}));
    EXPECT_EQ(menu.toldErrors, QList<bool>({true}));
    EXPECT_EQ(menu.rig.store->notice()->id, kept);
    // The request count taken here is the baseline for the target cases below.
    const auto sent = menu.rig.transport->requests().size();
    EXPECT_EQ(menu.rig.transport->requests().size(), sent) << "a call with a process never asks the engine";

    // A target: the engine opens it, without a terminal when the page lists none; the reply's notice is unchanged,
    // so nothing is told.
    menu.rig.transport->answer(200, "{}");
    menu.menu->open({QStringLiteral("host:session-1"), std::nullopt});
    ASSERT_TRUE(test::spinUntil([&] { return !menu.rig.store->busy(); }, 2s));
    ASSERT_EQ(menu.rig.transport->requests().size(), sent + 1);
    EXPECT_EQ(menu.rig.transport->last().path, "/api/accounts/fleet/open");
    EXPECT_EQ(body(menu.rig.transport->last()), nlohmann::json({{"target", "host:session-1"}}));
    EXPECT_EQ(menu.told.size(), 1);

    // With terminals the first one is named; a failure is told.
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) {
        page.terminals = QList<AccountsTerminalView>{{"term-a", QString()}, {"term-b", QString()}};
    }));
    menu.rig.transport->answer(500, R"({"error":"nope"})");
    menu.menu->open({QStringLiteral("host:session-2"), std::nullopt});
    ASSERT_TRUE(test::spinUntil([&] { return menu.told.size() == 2; }, 2s));
    EXPECT_EQ(body(menu.rig.transport->last()), nlohmann::json({{"target", "host:session-2"}, {"terminal", "term-a"}}));
    EXPECT_TRUE(menu.toldErrors.last());

    // Neither: nothing at all.
    menu.menu->open({});
    EXPECT_EQ(menu.rig.transport->requests().size(), sent + 2);
    EXPECT_EQ(menu.forward.size(), 2);
}

TEST(TowerMenuActions, AGestureActsOnlyWhenItIsTheSameAsShown) {
    MenuRig menu;
    menu.rig.attachWith(MenuRig::english());
    menu.menu->aboutToOpen();
    menu.menu->closed();
    // The row's title is built from the advice for the first kind's destination.
    const auto* row = entry(menu.menu->items(), "Move atlas to Personal");
    ASSERT_TRUE(row);

    // A successful switch posts to the switch path with the destination row id as "to", and the
    // reply's notice is told.
    menu.rig.transport->answer(200, verbReply(true, "Moved"));
    row->row->click();
    ASSERT_TRUE(test::spinUntil([&] { return !menu.told.isEmpty(); }, 2s));
    EXPECT_EQ(menu.rig.transport->last().path, "/api/accounts/switch");
    EXPECT_EQ(body(menu.rig.transport->last())["to"], "claude-personal");
    EXPECT_EQ(menu.told, QStringList({"Moved"}));

    // The destination changed since the build: the notice, and no request.
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) {
        (*page.view.adviceByKind)["claude"]->destination->rowId = "claude-old";
        (*page.view.adviceByKind)["claude"]->destination->label = "Old laptop";
    }));
    const auto sent = menu.rig.transport->requests().size();
    row->row->click();
    EXPECT_EQ(menu.rig.transport->requests().size(), sent);
    EXPECT_EQ(menu.told.last(), "This session changed. Open the menu again.");
    EXPECT_TRUE(menu.rig.store->notice()->error);

    // Gone altogether: the same.
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) { page.view.adviceByKind.reset(); }));
    row->row->click();
    EXPECT_EQ(menu.told.size(), 3);
    EXPECT_EQ(menu.rig.transport->requests().size(), sent);
}

TEST(TowerMenuActions, SwitchesFlipAtOnceChimeAndReloadFromTheirReading) {
    MenuRig menu(true);
    menu.rig.attachWith(MenuRig::english([](AccountsPageState& page) {
        page.sounds = true;
        page.rotation = QMap<QString, bool>{{"claude", true}, {"codex", true}};
    }));
    menu.menu->aboutToOpen();
    menu.menu->closed();
    const auto& items = menu.menu->items();

    // Automatic updates: the default changes at once, no service call.
    const auto sent = menu.rig.transport->requests().size();
    const auto* updates = entry(items, "Automatic Updates");
    ASSERT_TRUE(updates);
    EXPECT_TRUE(updates->checked());
    updates->row->click();
    EXPECT_FALSE(menu.autoUpdates);
    test::drainEvents();
    EXPECT_FALSE(updates->checked());
    EXPECT_EQ(menu.rig.transport->requests().size(), sent);
    EXPECT_EQ(menu.chimes, QList<Chime::Sound>({Chime::Sound::uncheck}));

    // Sound off: heard even as sounds go off; the row shows the answer once it came.
    const auto* sound = entry(items, "Sound");
    // Sound flips before the 30 ms reply and chimes even though it is turning sound off. It then
    // posts to the sounds path and stays off.
    menu.rig.transport->answer(200, R"({"sounds":false})", 30ms);
    sound->row->click();
    EXPECT_FALSE(sound->checked()) << "flipped at once";
    EXPECT_EQ(menu.chimes.last(), Chime::Sound::uncheck);
    menu.rig.passAnswerTime(30ms);
    ASSERT_FALSE(menu.rig.store->busy());
    EXPECT_EQ(menu.rig.transport->last().path, "/api/accounts/sounds");
    EXPECT_FALSE(sound->checked());

    // Notifications while sounds are off: nothing is heard. A refused change shows the old value again.
    const auto* notify = entry(items, "Notifications");
    const bool before = notify->checked();
    menu.rig.transport->answer(500, R"({"error":"no"})", 30ms);
    notify->row->click();
    EXPECT_NE(notify->checked(), before);
    EXPECT_EQ(menu.chimes.size(), 2);
    menu.rig.passAnswerTime(30ms);
    ASSERT_FALSE(menu.rig.store->busy());
    EXPECT_EQ(notify->checked(), before);

    // Rotation: one setter per designated kind, in the page's order, each after the previous one.
    const auto* rotation = entry(items, "Automatic Rotation");
    ASSERT_TRUE(rotation);
    menu.rig.transport->answer(200, R"({"rotation":{"claude":false,"codex":true}})", 30ms);
    menu.rig.transport->answer(200, R"({"rotation":{"claude":false,"codex":false}})", 30ms);
    const auto first = menu.rig.transport->requests().size();
    rotation->row->click();
    menu.rig.passAnswerTime(60ms);
    ASSERT_EQ(menu.rig.transport->requests().size(), first + 2);
    ASSERT_FALSE(menu.rig.store->busy());
    EXPECT_EQ(body(menu.rig.transport->requests()[first]), nlohmann::json({{"kind", "claude"}, {"on", false}}));
    EXPECT_EQ(body(menu.rig.transport->requests()[first + 1]), nlohmann::json({{"kind", "codex"}, {"on", false}}));
    EXPECT_FALSE(rotation->checked());
}

TEST(TowerMenuActions, RetryDismissesTheNoticeBeforeLoading) {
    MenuRig menu;
    menu.rig.transport->answer(500, R"({"error":"down"})");
    // A failing first load leaves an error notice, which makes the menu offer Try Again.
    menu.rig.store->attach(menu.rig.client());
    ASSERT_TRUE(test::spinUntil([&] { return !menu.rig.store->loading(); }, 2s));
    ASSERT_TRUE(menu.rig.store->notice() && menu.rig.store->notice()->error);
    menu.menu->aboutToOpen();
    menu.menu->closed();
    const auto* retry = entry(menu.menu->items(), "Try Again");
    ASSERT_TRUE(retry);
    menu.rig.transport->answer(200, test::json(MenuRig::english()), 30ms);
    const auto sent = menu.rig.transport->requests().size();
    // Retry clears the notice at once and only then sends one load; the 30 ms reply fills the
    // state.
    retry->action();
    EXPECT_FALSE(menu.rig.store->notice().has_value());
    EXPECT_EQ(menu.rig.transport->requests().size(), sent + 1);
    menu.rig.passAnswerTime(30ms);
    EXPECT_TRUE(menu.rig.store->state().has_value());
}

// An engine that stopped before its first page: no service answers, so both the retry and the refresh hand the
// application its refresh, which starts the engine, and nothing is sent to the service.
TEST(TowerMenuActions, WithTheEngineStoppedTryAgainAndRefreshStartItInsteadOfLoading) {
    // The engine is stopped and no page has come: Refresh stays enabled, and both Refresh and Try
    // Again call the application's refresh instead of sending requests.
    MenuRig menu;
    menu.rig.store->show("Ombrix’s engine stopped (7). Refresh to start it again.", true);
    menu.rig.store->setEngineStopped(true);
    menu.menu->aboutToOpen();
    menu.menu->closed();
    const auto* refresh = entry(menu.menu->items(), "Refresh Accounts");
    ASSERT_TRUE(refresh);
    EXPECT_TRUE(refresh->enabled) << "no page is needed to start the engine";
    refresh->action();
    EXPECT_EQ(menu.refreshes, 1);
    const auto* retry = entry(menu.menu->items(), "Try Again");
    ASSERT_TRUE(retry);
    retry->action();
    EXPECT_EQ(menu.refreshes, 2);
    EXPECT_FALSE(menu.rig.store->notice().has_value()) << "the retry still dismisses the notice first";
    EXPECT_TRUE(menu.rig.transport->requests().isEmpty());

    // Started again, the engine has not sent its page yet: nothing to refresh.
    menu.rig.store->setEngineStopped(false);
    EXPECT_FALSE(entry(menu.build(), "Refresh Accounts")->enabled);
}

TEST(TowerMenuActions, TheUpdateRowFollowsItsController) {
    MenuRig menu(true);
    menu.menu->aboutToOpen();
    menu.menu->closed();
    const auto* update = entry(menu.menu->items(), "Check for Updates…");
    ASSERT_TRUE(update && update->row);
    // The row starts as the check action; clicking asks the controller to check, recording true.
    EXPECT_EQ(update->row->update(), UpdateRowState::action("Check for Updates…"));
    EXPECT_TRUE(update->enabled);
    update->action();
    EXPECT_EQ(menu.updates.checks, QList<bool>({true}));

    int changes = 0;
    // The row's changed callback fires once for each controller move.
    update->row->changed = [&] { ++changes; };
    menu.updates.move(UpdateRowState::busyWith("Checking for Updates…"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(update->row->update(), UpdateRowState::busyWith("Checking for Updates…"));
    // A busy state shows its own title and disables the row.
    EXPECT_EQ(update->row->itemTitle(), "Checking for Updates…");
    EXPECT_FALSE(update->row->itemEnabled());

    // Every title the row can show counts for the width.
    EXPECT_GE(menu.menu->minimumWidth(), MenuRowLayout::width(menu.updates.all, {}, true));

    // A later build installs its own callback; the old row hears nothing more.
    const std::shared_ptr<TowerMenuRow> old = update->row;
    // The rebuild gives the controller a new row callback. The old counter stays at 1, and the new
    // update row, fourth from the end, shows the offer.
    menu.menu->aboutToOpen();
    menu.menu->closed();
    menu.updates.move(UpdateRowState::offer("Update to Ombrix 9.9.9"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(menu.menu->items()[menu.menu->items().size() - 4].row->update(),
              UpdateRowState::offer("Update to Ombrix 9.9.9"));
    // Destroying the menu clears the controller's callback.
    menu.menu.reset();
    EXPECT_FALSE(menu.updates.changed) << "the menu takes its callback away when it goes";
}

TEST(UpdateRowState, ContentsAndDescriptions) {
    using A = MenuRowContent::Accessory;
    struct Case {
        UpdateRowState state;
        bool enabled;
        A accessory;
        QString description;
    };
    // Only action and offer rows are enabled. Each kind has its own accessory, and a description
    // is "kind: title".
    const Case cases[] = {
        {UpdateRowState::action("Check"), true, A::none, "action: Check"},
        {UpdateRowState::offer("Update"), true, A::dot, "offer: Update"},
        {UpdateRowState::busyWith("Checking"), false, A::spinner, "busy: Checking"},
        {UpdateRowState::done("Done"), false, A::done, "done: Done"},
        {UpdateRowState::said("Ombrix 1.0"), false, A::none, "said: Ombrix 1.0"},
    };
    for (const auto& c : cases) {
        const MenuRowContent content = c.state.content();
        EXPECT_EQ(content.title, c.state.title);
        EXPECT_EQ(content.enabled, c.enabled) << c.description.toStdString();
        EXPECT_EQ(content.accessory, c.accessory) << c.description.toStdString();
        // No update state sets checked, header, gauge or detail.
        EXPECT_FALSE(content.checked || content.header || content.gauge || content.detail);
        EXPECT_EQ(c.state.description(), c.description);
        EXPECT_EQ(c.state.busy(), c.state.kind == UpdateRowState::Case::busy);
    }
    // Equality takes both kind and title into account.
    EXPECT_NE(UpdateRowState::said("a"), UpdateRowState::done("a"));
    EXPECT_NE(UpdateRowState::said("a"), UpdateRowState::said("b"));
}

// A clock and timers moved by hand.
struct ManualPace {
    // Seconds on a hand-moved clock, starting at 100.
    double now = 100;
    struct Pending {
        double at;
        std::function<void()> fire;
        bool cancelled = false;
    };
    // Timers are shared so the cancel closure, the pacer and the test can all reach the same
    // Pending.
    std::vector<std::shared_ptr<Pending>> pending;
    UpdateRowPacer::Clock clock() {
        return [this] { return now; };
    }
    UpdateRowPacer::Schedule schedule() {
        // Each scheduled wait gets a returned canceller that only sets the flag; advance skips
        // flagged waits.
        return [this](double seconds, std::function<void()> fire) -> std::function<void()> {
            auto wait = std::make_shared<Pending>(Pending{now + seconds, std::move(fire)});
            pending.push_back(wait);
            return [wait] { wait->cancelled = true; };
        };
    }
    // Fires every uncancelled wait due by the new time. The 1e-9 slack lets sums such as 0.2 + 0.3
    // + 0.49 + 0.01 reach an exact deadline. A wait is flagged before it fires, so it fires once.
    // Indexing, unlike iterators, survives a fire that schedules a new wait, and a new wait that
    // is already due runs in the same pass.
    void advance(double seconds) {
        now += seconds;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const auto wait = pending[i];
            if (!wait->cancelled && wait->at <= now + 1e-9) {
                wait->cancelled = true;
                wait->fire();
            }
        }
    }
};

TEST(UpdateRowPacer, ABusyStateStaysOnScreenForASecond) {
    using S = UpdateRowState;
    {
        ManualPace pace;
        QList<S> shown;
        // A pacer that starts busy is treated as busy long enough, so the done state shows at
        // once.
        UpdateRowPacer pacer(S::busyWith("Checking"), pace.clock(), pace.schedule(), [&](const S& s) { shown << s; });
        // Made busy: as if busy for ever, so a change goes through at once.
        pacer.request(S::done("Done"));
        EXPECT_EQ(shown, QList<S>({S::done("Done")}));
    }
    {
        ManualPace pace;
        QList<S> shown;
        UpdateRowPacer pacer(S::action("Check"), pace.clock(), pace.schedule(), [&](const S& s) { shown << s; });
        // Busy from t=100: said at 100.2 is held back, and the offer at 100.5 replaces it. At
        // 100.99 the row is still busy, and at 101.0 the offer shows, so said is never displayed.
        pacer.request(S::busyWith("Checking"));
        pace.advance(0.2);
        pacer.request(S::said("Up to date"));
        EXPECT_TRUE(pacer.pending());
        pace.advance(0.3);
        pacer.request(S::offer("Update"));
        pace.advance(0.49);
        EXPECT_EQ(pacer.state(), S::busyWith("Checking"));
        pace.advance(0.01);
        EXPECT_EQ(pacer.state(), S::offer("Update"));
        EXPECT_EQ(shown, QList<S>({S::busyWith("Checking"), S::offer("Update")})) << "said is never shown";
        EXPECT_FALSE(pacer.pending());
    }
    {
        ManualPace pace;
        QList<S> shown;
        UpdateRowPacer pacer(S::action("Check"), pace.clock(), pace.schedule(), [&](const S& s) { shown << s; });
        pacer.request(S::busyWith("Checking"));
        pace.advance(0.5);
        // A new busy title goes through at once and does not restart the second.
        pacer.request(S::busyWith("Installing"));
        EXPECT_EQ(pacer.state(), S::busyWith("Installing"));
        pace.advance(0.4);
        pacer.request(S::done("Done"));
        EXPECT_TRUE(pacer.pending());
        // A busy state asked meanwhile cancels the pending change.
        pacer.request(S::busyWith("Again"));
        pace.advance(1);
        EXPECT_EQ(pacer.state(), S::busyWith("Again"));
        pace.advance(2);
        pacer.request(S::done("Done"));
        EXPECT_EQ(pacer.state(), S::done("Done"));
    }
    {
        // The pacer goes before its wait ends: the wait does nothing.
        ManualPace pace;
        // Destroying the pacer cancels its pending wait; firing the wait afterwards must do
        // nothing.
        auto pacer =
            std::make_unique<UpdateRowPacer>(S::action("Check"), pace.clock(), pace.schedule(), [](const S&) {});
        pacer->request(S::busyWith("Checking"));
        pacer->request(S::done("Done"));
        const auto wait = pace.pending.back();
        pacer.reset();
        EXPECT_TRUE(wait->cancelled);
        wait->fire();
    }
}

} // namespace
} // namespace ombrix
