/*
 * Checks the tray menu that TowerMenu builds from the accounts store and from the service, tower,
 * waiting and agents frames. Most tests fill a MenuRig's fields, call build() and look entries up
 * by title through titles() and entry(), so the expected lists pin both wording and order. Checks
 * that follow a build() read the same entries back through menu.menu->items() without rebuilding.
 * Other tests call the static helpers line, holds, account and gain directly on a StoreRig. Those
 * tests pass an explicit now so that staleness thresholds can be hit exactly.
 */
#include "TowerMenuRig.h"

#include "design/MenuRowLayout.h"
#include "design/NativeFormat.h"
#include "tower/TowerWords.h"
#include "watch/AgentsWords.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::agentSession;
using test::agentsOf;
using test::entry;
using test::menuNow;
using test::MenuRig;
using test::titles;
using test::towerAgent;
using test::towerOf;
using test::waitingOf;
using test::waitingSession;

// Two running sessions of one project.
AgentsFrame twoRunning() {
    AgentProject project;
    project.cwd = "/home/ana/src/atlas";
    project.name = "atlas";
    // Arguments read as pid, size in bytes, optional name and state. The second session has no
    // name and a "prompt" state, so the two running rows are titled differently.
    project.sessions = {agentSession(11, 3e8, "parser"), agentSession(12, 5e8, std::nullopt, "prompt")};
    return agentsOf({project});
}

// Builds with every section filled: one waiting session, one calm tower agent, two running
// sessions and the accounts of a single kept kind. It then checks the full top-level title order.
TEST(TowerMenuBuild, SectionsComeInTheirOrder) {
    MenuRig menu(true);
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) { test::keepKinds(page, {"claude"}); }));
    // The waiting session carries target "t-1" and pid 4242, which reappear in the call checked
    // below.
    menu.waiting = waitingOf({waitingSession("atlas", "permission", "t-1", 4242)});
    menu.tower = towerOf("calm", {towerAgent("claude", "calm", 1)});
    menu.agents = twoRunning();
    const auto& items = menu.build();

    // Running sessions read "<run>" here: their own wording is checked elsewhere.
    QStringList shown = titles(items);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].call && !items[i].call->target)
            shown[qsizetype(i)] = "<run>";
    // The waiting row's title holds live text, so it is copied from the build and only its prefix
    // is checked separately.
    QStringList expected{"A session needs you", "—", "Waiting on You", items[3].title, "—", "Accounts", "Claude"};
    // Account rows come from the store itself, so the expected list follows whatever rows the
    // fixture lists for the kept kind.
    for (const auto& row : menu.rig.store->rows("claude"))
        expected << menu.rig.store->name(row);
    expected << "Move atlas to Personal"
             << "—"
             << "Running"
             << "<run>"
             << "<run>"
             << "All Sessions…"
             << "Automatic Updates"
             << "—"
             << "Sound"
             << "Automatic Rotation"
             << "Notifications"
             << "—"
             << "Add Account…"
             << "Refresh Accounts"
             << "Link a Computer…"
             << "Check This Computer…"
             << "—"
             << "Settings…"
             << "Check for Updates…"
             << "Made by Corvel"
             << "—"
             << "Quit Ombrix";
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(items[3].title.startsWith("Claude · atlas · ")) << items[3].title.toStdString();

    // Plain entries, rows and the update row, with what they carry.
    using T = TowerMenuItem::Type;
    // Index 0 is the header line, index 1 a separator, index 2 the section header and index 3 the
    // single waiting session.
    EXPECT_EQ(items[0].type, T::plain);
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[0].image, TowerMenu::face(Pixels::waiting()));
    EXPECT_EQ(items[2].type, T::row);
    EXPECT_TRUE(items[2].row->content().header);
    EXPECT_FALSE(items[2].enabled);
    // The call pairs the session's target with its pid, exactly as they were given to
    // waitingSession.
    EXPECT_EQ(items[3].call, (TowerMenu::Call{QStringLiteral("t-1"), 4242}));
    EXPECT_EQ(items[3].toolTip, QStringLiteral("Wants to run the tests"));
    EXPECT_EQ(items[3].image, TowerMenu::mark(true));
    // Command entries carry a door whose route opens the matching accounts screen, and shortcuts
    // are single characters.
    EXPECT_EQ(entry(items, "Add Account…")->door->route, AccountsRoute::add());
    EXPECT_EQ(entry(items, "Settings…")->door->route, AccountsRoute::preferences());
    EXPECT_EQ(entry(items, "Settings…")->key, QChar(','));
    EXPECT_EQ(entry(items, "Refresh Accounts")->key, QChar('r'));
    EXPECT_EQ(entry(items, "Quit Ombrix")->key, QChar('q'));
    EXPECT_EQ(entry(items, "Check for Updates…")->type, T::update);
    EXPECT_EQ(entry(items, "Notifications")->row->toolTip, QStringLiteral("Tell me when an account comes back"));
    // The gesture row is looked up by its title, and ASSERT stops the test before a missing entry
    // is dereferenced.
    const auto* gesture = entry(items, "Move atlas to Personal");
    ASSERT_TRUE(gesture);
    EXPECT_EQ(gesture->row->content().indent, 1);
    EXPECT_EQ(gesture->row->content().accessory, MenuRowContent::Accessory::dot);
    // The detail is the gain: a plus sign before the duration between two fixed instants 9,000,000
    // ms apart, formatted the same way TowerMenu::gain formats it.
    EXPECT_EQ(gesture->row->content().detail,
              QStringLiteral("+") + NativeFormat::duration(1765723400000.0, 1765714400000.0, false));
    // The tooltip repeats the store's benefit text for the gesture advice of the kept kind.
    EXPECT_EQ(gesture->row->toolTip, menu.rig.store->benefit(menu.rig.store->gesture("claude")->advice));
}

// Loads the fixture page, whose locale is French, and expects every fixed entry in French. With no
// agents frame, the running section shows its reading placeholder.
TEST(TowerMenuBuild, FrenchTextsFollowThePageLocale) {
    MenuRig menu;
    menu.rig.store->setState(test::fixturePage()); // fr_FR
    const auto& items = menu.build();
    for (const char* title :
         {"Comptes", "En cours", "Son", "Rotation automatique", "Notifications", "Ajouter un compte…",
          "Actualiser les comptes", "Relier un ordinateur…", "Vérifier cet ordinateur…", "Réglages…", "Fait par Corvel",
          "Quitter Ombrix", "Lecture des sessions…"})
        EXPECT_TRUE(entry(items, QString::fromUtf8(title))) << title;
    EXPECT_FALSE(entry(items, "Mises à jour automatiques")) << "no update controller";
}

// Starts from an empty rig and removes inputs one at a time, showing that a section and its
// separator appear and vanish together.
TEST(TowerMenuBuild, SectionsVanishWithTheirSeparator) {
    MenuRig menu;
    // std::exchange sets a version for this build and returns the previous one, so the static can
    // be restored afterwards and other tests see it unchanged.
    const std::optional<QString> version = std::exchange(TowerMenu::version(), QStringLiteral("1.2.3"));
    // No page, no frames: header, running, commands, settings, quit.
    EXPECT_EQ(titles(menu.build()), QStringList({"Reading your accounts…", "—", "Running", "Reading sessions…", "—",
                                                 "Add Account…", "Refresh Accounts", "—", "Settings…", "Ombrix 1.2.3",
                                                 "Made by Corvel", "—", "Quit Ombrix"}));
    // Without a version, the about entry falls back to the bare application name.
    TowerMenu::version().reset();
    EXPECT_TRUE(entry(menu.build(), "Ombrix"));
    TowerMenu::version() = version;
    // Refresh is listed but disabled while there is no page, and no retry appears without a
    // failure.
    EXPECT_FALSE(entry(menu.menu->items(), "Refresh Accounts")->enabled);
    EXPECT_FALSE(entry(menu.menu->items(), "Try Again"));

    // A failed first load offers a retry, unless a load runs.
    menu.rig.store->show("refused", true);
    // Showing a failure flips the header to the error line and inserts the retry right below it.
    EXPECT_EQ(titles(menu.build())[0], "Could not load accounts");
    EXPECT_EQ(titles(menu.menu->items())[1], "Try Again");
    // A running load takes precedence over the failure: the header returns to the reading text and
    // the retry goes away.
    menu.rig.store->setLoading(true);
    EXPECT_FALSE(entry(menu.build(), "Try Again"));
    EXPECT_EQ(titles(menu.menu->items())[0], "Reading your accounts…");
    menu.rig.store->setLoading(false);

    // Rotation needs a map and a designated kind.
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) { page.rotation.reset(); }));
    EXPECT_FALSE(entry(menu.build(), "Automatic Rotation"));
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) {
        for (auto& kind : page.kinds)
            kind.designate = false;
    }));
    // Sound survives either edit, so only the rotation toggle depends on the map and the
    // designated kind.
    EXPECT_FALSE(entry(menu.build(), "Automatic Rotation"));
    EXPECT_TRUE(entry(menu.menu->items(), "Sound"));

    // No listed rows: no accounts section; no screens the page does not offer.
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) {
        page.view.rows.clear();
        page.links.reset();
        page.ready = false;
        page.fleet = true;
    }));
    const QStringList without = titles(menu.build());
    EXPECT_FALSE(without.contains("Accounts"));
    EXPECT_EQ(without.mid(0, 4),
              QStringList({"Add an account to follow your agents", "—", "Running", "Reading sessions…"}));
    EXPECT_TRUE(without.contains("Resume a Session…"));
    EXPECT_FALSE(without.contains("Link a Computer…"));
    EXPECT_FALSE(without.contains("Check This Computer…"));

    // The keep-alive offer stands right under the header line.
    menu.service = ServiceFrame{false, true, std::nullopt, false};
    EXPECT_EQ(titles(menu.build()).mid(0, 2), QStringList({"Omb is asleep: background off", "Keep Sessions Alive…"}));
}

// Builds with one to five waiting sessions. Up to three are listed directly; beyond that, two stay
// at the top level and the rest move into an "N More" submenu.
TEST(TowerMenuBuild, WaitingSessionsBeyondThreeGoToASubmenu) {
    MenuRig menu;
    menu.rig.store->setState(MenuRig::english());
    QList<WaitingSession> sessions;
    for (int i = 0; i < 5; ++i)
        sessions << waitingSession(QStringLiteral("s%1").arg(i), "question", QStringLiteral("t%1").arg(i));
    struct Case {
        int count;
        int direct;
        QString more;
    };
    // For example, five sessions give two direct rows and "3 More" holding s2 to s4, so the
    // submenu starts with target t2.
    for (const Case& c : {Case{1, 1, ""}, Case{3, 3, ""}, Case{4, 2, "2 More"}, Case{5, 2, "3 More"}}) {
        menu.waiting = waitingOf(sessions.mid(0, c.count));
        const auto& items = menu.build();
        int direct = 0;
        for (const auto& item : items)
            direct += item.call && item.call->target ? 1 : 0;
        EXPECT_EQ(direct, c.direct) << c.count;
        const auto* more = c.more.isEmpty() ? nullptr : entry(items, c.more);
        EXPECT_EQ(more != nullptr, !c.more.isEmpty()) << c.count;
        if (more) {
            ASSERT_TRUE(more->submenu);
            ASSERT_EQ(int(more->submenu->size()), c.count - 2);
            EXPECT_EQ(more->submenu->front().call->target, QStringLiteral("t2"));
            // The More entry only opens its submenu and has no action of its own.
            EXPECT_FALSE(more->action);
        }
    }
    // With the French fixture, the overflow label and the section header follow the page locale.
    menu.rig.store->setState(test::fixturePage());
    menu.waiting = waitingOf(sessions.mid(0, 4));
    EXPECT_TRUE(entry(menu.build(), "2 autres"));
    EXPECT_TRUE(entry(menu.menu->items(), "Vous attendent"));
}

TEST(TowerMenuBuild, WaitingItemsNeedATargetOrAProcessAndAQuietStore) {
    MenuRig menu;
    menu.rig.store->setState(MenuRig::english());
    menu.waiting = waitingOf({waitingSession("a", "done"), waitingSession("b", "error", "t"),
                              waitingSession("c", "question", std::nullopt, 7)});
    const auto& items = menu.build();
    // The finished session has neither target nor pid, so it is disabled and gets the plain mark.
    // Items 4 and 5 have a target and a pid respectively, and both are enabled.
    EXPECT_FALSE(items[3].enabled);
    EXPECT_EQ(items[3].image, TowerMenu::mark(false));
    EXPECT_TRUE(items[4].enabled);
    EXPECT_TRUE(items[5].enabled);
    // The mark's ink tells the two apart: orange when enabled, text colour otherwise.
    EXPECT_EQ(TowerMenu::mark(true).ink, TowerMenuImage::Ink::orange);
    EXPECT_EQ(TowerMenu::mark(false).ink, TowerMenuImage::Ink::text);
}

// Walks TowerMenu::line through a table ordered by precedence: service sleep, a missing page,
// waiting sessions, the tower's out or soon agent, a stale tower frame, and finally the calm line
// with a working count.
TEST(TowerMenuBuild, HeaderLineCascade) {
    using test::fixturePage;
    const double now = menuNow();
    // later is three hours after now (3 × 3,600,000 ms), which leaves room for a back time or an
    // until time.
    const double later = now + 3 * 3'600'000;
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(qint64(now));
    const auto claude = [](const QString& tone, std::optional<double> wall = {}, std::optional<double> back = {}) {
        return towerAgent("claude", tone, 0, wall, back);
    };
    AgentProject idle;
    // Sessions in the "prompt" or "waiting" state are not counted as working, so idle adds none
    // and busy adds two of its three.
    idle.sessions = {agentSession(1, 1, {}, "prompt")};
    AgentProject busy;
    busy.sessions = {agentSession(2, 1), agentSession(3, 1), agentSession(4, 1, {}, "waiting")};
    struct Case {
        const char* why;
        std::optional<ServiceFrame> service;
        bool page;
        std::optional<TowerFrame> tower;
        WaitingFrame waiting;
        std::optional<AgentsFrame> agents;
        const Pixels::Sprite& sprite;
        QString text;
    };
    // Waiting counts split asking states (permission, question, error) from finished ones (done,
    // notify). A tower frame focused on another kind reads calm. A frame older than 1,800,000 ms
    // reads as an older reading with its time. An agents frame's count replaces the tower's count,
    // even when it is zero.
    const Case cases[] = {
        {"asleep wins", ServiceFrame{false, true, {}, false}, true, std::nullopt, WaitingFrame::none, std::nullopt,
         Pixels::asleep(), "Omb is asleep: background off"},
        {"no page yet", std::nullopt, false, std::nullopt, WaitingFrame::none, std::nullopt, Pixels::calm(),
         "Reading your accounts…"},
        {"two ask, one finished", std::nullopt, true, std::nullopt,
         waitingOf({waitingSession("a", "permission"), waitingSession("b", "question"), waitingSession("c", "done")}),
         std::nullopt, Pixels::waiting(), "2 sessions need you, 1 finished"},
        {"one asks, two finished", std::nullopt, true, std::nullopt,
         waitingOf({waitingSession("a", "error"), waitingSession("b", "done"), waitingSession("c", "done")}),
         std::nullopt, Pixels::waiting(), "A session needs you, 2 finished"},
        {"one finished", std::nullopt, true, std::nullopt, waitingOf({waitingSession("c", "done")}), std::nullopt,
         Pixels::calm(), "A session finished"},
        {"three finished", std::nullopt, true, std::nullopt,
         waitingOf({waitingSession("a", "done"), waitingSession("b", "done"), waitingSession("c", "notify")}),
         std::nullopt, Pixels::calm(), "3 sessions finished"},
        {"out and back later", std::nullopt, true, towerOf("out", {claude("out", {}, later)}), WaitingFrame::none,
         std::nullopt, Pixels::out(), "Claude is out · back " + TowerWords::when(later, false, "en_US", today)},
        {"out without a return", std::nullopt, true, towerOf("out", {claude("out")}), WaitingFrame::none, std::nullopt,
         Pixels::out(), "Claude is out"},
        {"soon without a wall", std::nullopt, true, towerOf("soon", {claude("soon")}), WaitingFrame::none, std::nullopt,
         Pixels::soon(), "Claude lasts until tonight"},
        {"soon with a wall", std::nullopt, true, towerOf("soon", {claude("soon", later)}), WaitingFrame::none,
         std::nullopt, Pixels::soon(), "Claude lasts until " + NativeFormat::forecastTime(later, "en_US", today)},
        {"out but no focus agent", std::nullopt, true, towerOf("out", {claude("out")}, now, "codex"),
         WaitingFrame::none, std::nullopt, Pixels::calm(), "All good"},
        {"a stale out frame", std::nullopt, true, towerOf("out", {claude("out")}, now - 1'800'001), WaitingFrame::none,
         std::nullopt, Pixels::calm(), "Older reading · " + NativeFormat::time(now - 1'800'001, "en_US", today)},
        {"calm, one at work by the tower", std::nullopt, true, towerOf("calm", {towerAgent("claude", "calm", 1)}),
         WaitingFrame::none, std::nullopt, Pixels::calm(), "All good · 1 session working"},
        {"calm, the agents frame counts none", std::nullopt, true, towerOf("calm", {towerAgent("claude", "calm", 4)}),
         WaitingFrame::none, agentsOf({idle}), Pixels::calm(), "All good"},
        {"calm, the agents frame counts two", std::nullopt, true, std::nullopt, WaitingFrame::none,
         agentsOf({idle, busy}), Pixels::calm(), "All good · 2 sessions working"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh StoreRig, so a page set by one case cannot leak into the next.
        test::StoreRig rig;
        if (c.page)
            rig.store->setState(MenuRig::english());
        // now is passed explicitly, which makes the staleness and forecast texts deterministic.
        const TowerMenu::Line line = TowerMenu::line(c.service, *rig.store, c.tower, c.waiting, c.agents, now);
        EXPECT_EQ(line.text, c.text) << c.why;
        EXPECT_EQ(line.sprite, c.sprite) << c.why;
    }

    test::StoreRig rig;
    // Runs the same cascade on the French fixture page: the soon and waiting texts follow its
    // locale.
    rig.store->setState(fixturePage());
    EXPECT_EQ(TowerMenu::line(std::nullopt, *rig.store, towerOf("soon", {claude("soon")}), WaitingFrame::none,
                              std::nullopt, now)
                  .text,
              "Claude tient jusqu’à ce soir");
    EXPECT_EQ(TowerMenu::line(std::nullopt, *rig.store, std::nullopt,
                              waitingOf({waitingSession("a", "question"), waitingSession("b", "done")}), std::nullopt,
                              now)
                  .text,
              "Une session vous demande, 1 a fini");
}

// Checks the per-agent holds text, then the detail and gauge of one account row, with each case
// editing a copy of the same fixture account.
TEST(TowerMenuBuild, KindAndAccountDetails) {
    const double now = menuNow();
    const double later = now + 2 * 3'600'000;
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(qint64(now));
    struct Hold {
        TowerAgent agent;
        bool fresh;
        QString text;
    };
    // A stale reading overrides the agent's tone. An out agent shows its return only when it has
    // one, and a soon agent shows its forecast wall.
    const Hold holds[] = {
        {towerAgent("claude", "out", 0, later, later), false, "older reading"},
        {towerAgent("claude", "out"), true, "out"},
        {towerAgent("claude", "out", 0, {}, later), true, "back " + TowerWords::when(later, false, "en", today)},
        {towerAgent("claude", "unknown", 0, later), true, "not measured"},
        {towerAgent("claude", "calm"), true, "available"},
        {towerAgent("claude", "soon", 0, later), true, "lasts until " + NativeFormat::forecastTime(later, "en", today)},
    };
    for (const auto& h : holds)
        EXPECT_EQ(TowerMenu::holds(h.agent, h.fresh, false, "en", now), h.text) << h.text.toStdString();
    // The soon wording and the forecast time both follow the locale passed in.
    EXPECT_EQ(TowerMenu::holds(towerAgent("claude", "soon", 0, later), true, true, "fr", now),
              "tient jusqu’à " + NativeFormat::forecastTime(later, "fr", today));

    using Tone = MenuRowContent::Gauge::Tone;
    struct Detail {
        const char* why;
        std::function<void(AccountView&)> edit;
        QString detail;
        std::optional<MenuRowContent::Gauge> gauge;
    };
    // used builds an account bound to one counter window with the given used share and optional
    // reset time; the binding names that counter and window by id.
    const auto used = [](double share, std::optional<double> resets = {}) {
        return [share, resets](AccountView& account) {
            account.standing = "ok";
            account.binding = AccountBindingView{"c", "w"};
            AccountCounterView counter;
            counter.id = "c";
            AccountWindowView window;
            window.name = "w";
            window.used = share;
            window.resetsAt = resets;
            counter.windows = {window};
            account.counters = {counter};
        };
    };
    // The gauge shows the share left, 1 − used. At 0.79 used, about 0.21 is left, which is above
    // 0.2, so the tone is calm, while 0.8 used drops to soon. A fully used window shows a zero out
    // gauge, with a back time only while the reset still lies ahead.
    const Detail details[] = {
        {"0.79 used", used(0.79), NativeFormat::percent(1 - 0.79, "en_US") + " left",
         MenuRowContent::Gauge{1 - 0.79, Tone::calm}},
        {"0.8 used: 1 − 0.8 is not above 0.2", used(0.8), NativeFormat::percent(1 - 0.8, "en_US") + " left",
         MenuRowContent::Gauge{1 - 0.8, Tone::soon}},
        {"used up, back later", used(1, later), "back " + TowerWords::when(later, false, "en_US", today),
         MenuRowContent::Gauge{0, Tone::out}},
        {"used up, a reset passed", used(1.2, now - 1), "out", MenuRowContent::Gauge{0, Tone::out}},
        {"at the wall, the next reset",
         [&](AccountView& account) {
             account.standing = "wall-with-relief";
             account.binding.reset();
             account.nextReset = later;
         },
         "back " + TowerWords::when(later, false, "en_US", today), MenuRowContent::Gauge{0, Tone::out}},
        {"no window", [](AccountView& account) { account.binding.reset(); }, "not measured", std::nullopt},
        {"warming and failed",
         [](AccountView& account) {
             account.warming = true;
             account.failure = AccountFailureView{1, 1, std::nullopt};
         },
         "reading…", std::nullopt},
        {"failed",
         [](AccountView& account) {
             account.failure = AccountFailureView{1, 1, std::nullopt};
         },
         "reading failed", std::nullopt},
        {"not logged in, agent missing",
         [](AccountView& account) {
             account.standing = "not-logged-in";
             account.refusal = "binary_missing";
         },
         "not installed", std::nullopt},
        {"a dead credential", [](AccountView& account) { account.refusal = "credential_dead"; }, "sign in needed",
         std::nullopt},
    };
    test::StoreRig rig;
    rig.store->setState(MenuRig::english());
    // base is copied for each case, so every edit starts from the untouched fixture account.
    const AccountView base = *rig.store->account("claude-work");
    for (const auto& d : details) {
        AccountView account = base;
        d.edit(account);
        const MenuRowContent content = TowerMenu::account(account, *rig.store, now);
        EXPECT_EQ(content.detail, d.detail) << d.why;
        EXPECT_EQ(content.gauge, d.gauge) << d.why;
        // In every case, account rows are indented one level and checked when the account is
        // current.
        EXPECT_EQ(content.indent, 1) << d.why;
        EXPECT_EQ(content.checked, base.current) << d.why;
    }
}

// Checks when TowerMenu::gain offers a gain for a move advice, measured against a fixed instant
// at.
TEST(TowerMenuBuild, GestureGainNeedsARecentGlanceAndOrderedWalls) {
    test::StoreRig rig;
    const double at = 1765700000000.0;
    AgentAdvice advice;
    advice.wallBefore = at + 3'600'000;
    advice.wallAfter = at + 5'400'000;
    // Without a page, the store yields no gain at all.
    EXPECT_EQ(TowerMenu::gain(advice, *rig.store, at), std::nullopt) << "no page";
    rig.store->setState(MenuRig::english());
    struct Case {
        double now;
        std::optional<double> before;
        std::optional<double> after;
        bool shown;
    };
    // A gain is shown only while now lies in [at, at + 1,800,000) and both walls are present, with
    // wallBefore later than now and wallAfter finite and later than wallBefore. Swapped walls, a
    // before wall equal to now, or an infinite after wall each hide it.
    const Case cases[] = {
        {at, advice.wallBefore, advice.wallAfter, true},
        {at + 1'799'999, advice.wallBefore, advice.wallAfter, true},
        {at + 1'800'000, advice.wallBefore, advice.wallAfter, false},
        {at - 1, advice.wallBefore, advice.wallAfter, false},
        {at, std::nullopt, advice.wallAfter, false},
        {at, advice.wallBefore, std::nullopt, false},
        {at, advice.wallAfter, advice.wallBefore, false},
        {at, at, advice.wallAfter, false},
        {at, advice.wallBefore, std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) {
        AgentAdvice a = advice;
        a.wallBefore = c.before;
        a.wallAfter = c.after;
        const auto gain = TowerMenu::gain(a, *rig.store, c.now);
        EXPECT_EQ(gain.has_value(), c.shown) << c.now - at;
        if (gain) {
            // When shown, the gain is a plus sign and the duration from before to after; the
            // default walls are 1,800,000 ms apart.
            EXPECT_EQ(*gain, "+" + NativeFormat::duration(*c.after, *c.before, false));
        }
    }
}

// Kind rows take their detail from the tower frame's agent of that kind, and a kind absent from
// the frame shows no detail.
TEST(TowerMenuBuild, KindRowsTakeTheTowerFramesAgent) {
    MenuRig menu;
    menu.rig.store->setState(MenuRig::english());
    menu.tower = towerOf("calm", {towerAgent("claude", "out")});
    const auto* claude = entry(menu.build(), "Claude");
    ASSERT_TRUE(claude);
    EXPECT_EQ(claude->row->content().detail, QStringLiteral("out"));
    const auto* codex = entry(menu.menu->items(), "Codex");
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->row->content().detail, std::nullopt);

    // A frame 1,800,001 ms old is stale and shows an older reading; at exactly 1,800,000 ms it
    // still counts as fresh.
    menu.tower = towerOf("calm", {towerAgent("claude", "out")}, menuNow() - 1'800'001);
    EXPECT_EQ(entry(menu.build(), "Claude")->row->content().detail, QStringLiteral("older reading"));
    menu.tower = towerOf("calm", {towerAgent("claude", "out")}, menuNow() - 1'800'000);
    EXPECT_EQ(entry(menu.build(), "Claude")->row->content().detail, QStringLiteral("out"));

    // A stale account says so in its tooltip.
    bool staleSeen = false;
    // The fixture account looked up here is expected to be stale, which its row's tooltip reports.
    for (const auto& item : menu.menu->items()) {
        if (item.row && item.title == menu.rig.store->name(*menu.rig.store->account("claude-old"))) {
            EXPECT_EQ(item.row->toolTip, QStringLiteral("Older reading"));
            staleSeen = true;
        }
    }
    EXPECT_TRUE(staleSeen);
}

// Running sessions from every project are ranked by size and only the three largest are kept. That
// means 500, then the two 300s in the order their projects list them, while 100 and 50 are
// dropped.
TEST(TowerMenuBuild, RunningSessionsKeepTheThreeLargest) {
    MenuRig menu;
    AgentProject named;
    named.name = "atlas";
    named.sessions = {agentSession(1, 100, "small"), agentSession(2, 500, "big"), agentSession(3, 300, "tie-first")};
    AgentProject other;
    other.name = "notes";
    other.sessions = {agentSession(4, 300, std::nullopt), agentSession(5, 50, "tiny")};
    menu.agents = agentsOf({named, other});
    const auto& items = menu.build();
    QList<qint32> pids;
    QStringList rows;
    for (const auto& item : items) {
        if (item.call && !item.call->target) {
            pids << *item.call->pid;
            rows << item.title;
        }
    }
    EXPECT_EQ(pids, QList<qint32>({2, 3, 4}));
    // The third row's session has no name, so its title falls back to the project wording.
    EXPECT_EQ(rows[2], "Claude · " + AgentsWords::project(other, false));
    const auto* first = entry(items, rows[0]);
    // The first row's detail is that session's size, formatted as bytes in the store's locale.
    EXPECT_EQ(first->row->content().detail, AgentsWords::bytes(500, false, menu.rig.store->locale()));
    EXPECT_TRUE(entry(items, "All Sessions…"));
    // A fresh agents frame adds no older-reading line.
    EXPECT_FALSE(entry(items, "Older reading · " + NativeFormat::time(menuNow(), menu.rig.store->locale())));

    // Other states of the frame.
    const auto after = [&](const QString& title) {
        const QStringList all = titles(menu.build());
        return all.value(all.indexOf(title) + 1);
    };
    // An unread frame and an empty one each replace the session rows with a single message after
    // Running.
    menu.agents->read = false;
    EXPECT_EQ(after("Running"), "Could not read this computer’s processes");
    menu.agents = agentsOf({});
    EXPECT_EQ(after("Running"), "No agent running");
    // The agents frame goes stale after 300,000 ms: at 300,001 an older-reading line follows All
    // Sessions, while at exactly 300,000 the separator does.
    menu.agents = agentsOf({named}, menuNow() - 300'001);
    EXPECT_TRUE(after("All Sessions…").startsWith("Older reading · "));
    menu.agents = agentsOf({named}, menuNow() - 300'000);
    EXPECT_EQ(after("All Sessions…"), "—");
}

// Holds an accounts action open so the store stays busy while the menu opens, then checks that the
// store-dependent entries are disabled.
TEST(TowerMenuBuild, BusyStoreDisablesGesturesRefreshAndSessions) {
    MenuRig menu;
    menu.rig.attachWith(MenuRig::english());
    menu.agents = twoRunning();
    menu.waiting = waitingOf({waitingSession("a", "question", "t")});
    bool release = false;
    // The action sleeps on the rig's clock in one-second steps until release is set, so it
    // finishes only once the test advances that clock.
    AccountsAction held = [&](std::shared_ptr<AccountsAPI>) -> QCoro::Task<AccountsActionOutcome> {
        while (!release)
            co_await menu.rig.clock->sleep(std::chrono::seconds(1), {});
        co_return AccountsActionOutcome();
    };
    std::optional<bool> ran;
    // ran stays empty until the performed action completes.
    test::keep(menu.rig.store->perform(held), &ran);
    ASSERT_TRUE(menu.rig.store->busy());
    // aboutToOpen rebuilds the items in the busy state, which the following reads check.
    menu.menu->aboutToOpen();
    const auto& items = menu.menu->items();
    EXPECT_FALSE(entry(items, "Move atlas to Personal")->row->content().enabled);
    EXPECT_FALSE(entry(items, "Refresh Accounts")->enabled);
    // items[3] is the waiting session row, which is disabled while the store is busy even though
    // it has a target.
    EXPECT_FALSE(items[3].enabled);
    for (const auto& item : items)
        if (item.call && !item.call->target) {
            EXPECT_FALSE(item.row->content().enabled);
        }
    // The menu is closed first; then releasing and advancing the clock by one second lets the held
    // action return.
    menu.menu->closed();
    release = true;
    menu.rig.clock->advance(std::chrono::seconds(1));
    EXPECT_TRUE(ran.has_value());
}

// Checks the menu's minimum width and its height against MenuRowLayout for the built entries.
TEST(TowerMenuBuild, MinimumWidthIsTheWidestTopLevelEntryPlusAColumn) {
    MenuRig menu;
    menu.rig.store->setState(MenuRig::english());
    QList<WaitingSession> sessions;
    for (int i = 0; i < 4; ++i)
        sessions << waitingSession(QStringLiteral("s%1").arg(i), "question", "t");
    // The very long location goes to the fourth session, which four waiting sessions send into the
    // submenu, so it must not widen the top level.
    sessions[3].where = QString(200, 'w');
    menu.waiting = waitingOf(sessions);
    const auto& items = menu.build();
    QList<MenuRowContent> contents;
    // The contents mirror how the menu is measured: separators are skipped, update and plain
    // entries count by title alone, and rows by their full content.
    for (const auto& item : items) {
        if (item.type == TowerMenuItem::Type::separator)
            continue;
        if (item.type == TowerMenuItem::Type::update) {
            MenuRowContent title;
            title.title = item.title;
            contents << title;
        } else if (item.row) {
            contents << item.row->content();
        } else {
            MenuRowContent title;
            title.title = item.title;
            contents << title;
        }
    }
    EXPECT_DOUBLE_EQ(menu.menu->minimumWidth(), MenuRowLayout::width(contents) + TowerMenu::column);
    // The menu stays narrower than the long location, which shows that submenu entries are left
    // out of the width.
    EXPECT_LT(menu.menu->minimumWidth(), MenuRowLayout::fieldWidth(QString(200, 'w')));
    // Each row's own width has the column too.
    const auto* accounts = entry(items, "Accounts");
    EXPECT_DOUBLE_EQ(accounts->row->width(), MenuRowLayout::width({accounts->row->content()}) + TowerMenu::column);
    // Height is 10 plus 24 per entry and 11 per separator; for example, 20 entries and 5
    // separators give 10 + 480 + 55 = 545.
    EXPECT_EQ(TowerMenu::height(items),
              10 +
                  24 * std::count_if(items.begin(), items.end(),
                                     [](const auto& i) { return i.type != TowerMenuItem::Type::separator; }) +
                  11 * std::count_if(items.begin(), items.end(),
                                     [](const auto& i) { return i.type == TowerMenuItem::Type::separator; }));
}

} // namespace
} // namespace ombrix
