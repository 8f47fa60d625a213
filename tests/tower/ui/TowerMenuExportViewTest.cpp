#include "tower/TowerMenuRig.h"

#include "support/CachingMenuHost.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"
#include "tower/TowerMenuExport.h"
#include "tower/ui/TowerMenuExportView.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::menuNow;
using test::MenuRig;
using test::towerAgent;
using test::towerOf;
using test::waitingOf;
using test::waitingSession;

const QString kMenuPath = QStringLiteral("/MenuBar");

// An entry as a host shows it.
struct Shown {
    int id = 0;
    QString label; // without the mnemonic's marks
    bool separator = false;
    std::optional<bool> check;
    bool key = false;
    QList<Shown> children;
};

QString shownLabel(const QString& label) {
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] != QLatin1Char('_'))
            shown += label[i];
        else if (i + 1 < label.size() && label[i + 1] == QLatin1Char('_'))
            shown += label[++i];
    }
    return shown;
}

Shown shownOf(const ExportedMenuNode& node) {
    Shown shown;
    shown.id = node.id;
    shown.label = shownLabel(node.properties.value(QStringLiteral("label")).toString());
    shown.separator = node.properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
    if (node.properties.value(QStringLiteral("toggle-type")).toString() == QStringLiteral("checkmark"))
        shown.check = node.properties.value(QStringLiteral("toggle-state")).toInt() == 1;
    shown.key = node.properties.contains(QStringLiteral("shortcut"));
    for (const ExportedMenuNode& child : node.children)
        shown.children.append(shownOf(child));
    return shown;
}

const Shown* labelled(const Shown& menu, const QString& label) {
    for (const Shown& entry : menu.children) {
        if (entry.label == label)
            return &entry;
        if (const Shown* inner = labelled(entry, label))
            return inner;
    }
    return nullptr;
}

QString outline(const Shown& menu, int depth = 0) {
    QString text;
    for (const Shown& entry : menu.children) {
        text += QString(depth * 2, QLatin1Char(' ')) + QString::number(entry.id) + QLatin1Char(' ') +
                (entry.separator ? QStringLiteral("—") : entry.label) +
                (entry.check ? (*entry.check ? QStringLiteral(" [x]") : QStringLiteral(" [ ]")) : QString()) +
                (entry.key ? QStringLiteral(" (key)") : QString()) + QLatin1Char('\n') + outline(entry, depth + 1);
    }
    return text;
}

// The check mark and the key the tower menu gives each of its entries, by the text the entry reads as: switches and
// the current accounts show their check, and only entries chosen with a key have one.
struct Marks {
    std::optional<bool> check;
    bool key = false;
    friend bool operator==(const Marks&, const Marks&) = default;
};

void marksOf(const std::vector<TowerMenuItem>& items, QHash<QString, Marks>& marks) {
    for (const TowerMenuItem& item : items) {
        switch (item.type) {
        case TowerMenuItem::Type::separator:
            break;
        case TowerMenuItem::Type::plain:
            marks.insert(item.title, {std::nullopt, item.key.has_value()});
            if (item.submenu)
                marksOf(*item.submenu, marks);
            break;
        case TowerMenuItem::Type::row: {
            const MenuRowContent& content = item.row->content();
            const bool shows = item.toggles || content.checked;
            marks.insert(TowerMenuExport::line(content), {shows ? std::optional(content.checked) : std::nullopt, false});
            break;
        }
        case TowerMenuItem::Type::update:
            marks.insert(item.row->itemTitle(), {});
            break;
        }
    }
}

void collect(const Shown& menu, QHash<QString, Marks>& shown) {
    for (const Shown& entry : menu.children) {
        if (!entry.separator)
            shown.insert(entry.label, {entry.check, entry.key});
        collect(entry, shown);
    }
}

// Every entry of the tower menu shows, with its own marks and no other.
void expectTheTowerMenusMarks(const Shown& menu, const std::vector<TowerMenuItem>& items) {
    QHash<QString, Marks> expected;
    marksOf(items, expected);
    QHash<QString, Marks> shown;
    collect(menu, shown);
    EXPECT_EQ(QSet<QString>(shown.keyBegin(), shown.keyEnd()), QSet<QString>(expected.keyBegin(), expected.keyEnd()));
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (!expected.contains(it.key()))
            continue;
        const Marks want = expected.value(it.key());
        EXPECT_EQ(it->check, want.check) << it.key().toStdString();
        EXPECT_EQ(it->key, want.key) << it.key().toStdString();
    }
}

// Adds an account like `of`, listed last among its kind's.
void addAccount(AccountsPageState& page, const QString& of, const QString& id, const QString& name) {
    for (AccountView row : page.view.rows) {
        if (row.id != of)
            continue;
        row.id = id;
        row.label = name;
        row.name = name;
        row.current = false;
        row.duplicateOf.reset();
        if (page.view.offerByKind && page.view.offerByKind->contains(row.kind))
            (*page.view.offerByKind)[row.kind].accountIds.append(id);
        page.view.rows.append(row);
        return;
    }
    ADD_FAILURE() << "no account " << of.toStdString();
}

void removeAccount(AccountsPageState& page, const QString& id) {
    page.view.rows.removeIf([&](const AccountView& row) { return row.id == id; });
    if (page.view.offerByKind)
        for (AccountAgentOffer& offer : *page.view.offerByKind)
            offer.accountIds.removeAll(id);
}

QList<WaitingSession> sessions(int count) {
    QList<WaitingSession> made;
    for (int i = 0; i < count; ++i)
        made << waitingSession(QStringLiteral("desk-%1").arg(i), i % 2 ? "question" : "permission",
                               QStringLiteral("t%1").arg(i), 100 + i);
    return made;
}

// The exported menu of a tower menu, on a bus of its own, with a host that keeps a copy of it.
struct Exported {
    test::PrivateBus bus;
    MenuRig menu{true};
    TowerMenuExportView view{menu.menu.get()};
    std::unique_ptr<test::CachingMenuHost> host;

    Exported() {
        menu.tower = towerOf("calm", {towerAgent("claude", "calm", 1), towerAgent("codex", "calm", 1)});
        QDBusConnection item = bus.connect();
        EXPECT_TRUE(view.menu()->serve(item, kMenuPath));
        menu.menu->build();
        host = std::make_unique<test::CachingMenuHost>(bus.connect(), item.baseService(), kMenuPath);
        EXPECT_TRUE(host->start());
    }

    // The host's copy once it has taken every change, checked against a fresh read of the menu.
    Shown settled() {
        EXPECT_TRUE(host->settle());
        const std::optional<ExportedMenuNode> fresh = host->fetch();
        EXPECT_TRUE(fresh);
        const ExportedMenuNode copy = host->copy();
        if (fresh)
            EXPECT_EQ(copy, *fresh) << "the host's copy:\n"
                                    << outline(shownOf(copy)).toStdString() << "a fresh read:\n"
                                    << outline(shownOf(*fresh)).toStdString();
        return shownOf(copy);
    }
};

// A host that keeps what it was told (GNOME's AppIndicator extension, libdbusmenu) ends each change with the menu as
// it is: every entry with its own text, check mark and key, and none with what another entry had at its place.
TEST(TowerMenuExportView, ACachingHostEndsEveryChangeWithTheMenuAsItIs) {
    Exported exported;
    MenuRig& menu = exported.menu;
    AccountsStore& store = *menu.rig.store;
    const auto rebuild = [&] { menu.menu->build(); };
    const auto page = [&](const std::function<void(AccountsPageState&)>& edit) {
        AccountsPageState changed = *store.state();
        edit(changed);
        store.setState(changed);
        rebuild();
    };

    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"the page arrives: Quit Ombrix's place goes to another entry",
         [&] {
             store.setState(MenuRig::english());
             rebuild();
         }},
        {"the first waiting sessions push every entry down: a switch's place goes to a plain entry, a header's to a "
         "separator",
         [&] {
             menu.waiting = waitingOf(sessions(2));
             rebuild();
         }},
        {"2 then 13 waiting sessions",
         [&] {
             menu.waiting = waitingOf(sessions(13));
             rebuild();
         }},
        {"an account added",
         [&] { page([](AccountsPageState& p) { addAccount(p, "claude-team", "claude-desk", "Desk"); }); }},
        {"the account removed",
         [&] { page([](AccountsPageState& p) { removeAccount(p, "claude-desk"); }); }},
        {"another account of a kind becomes the current one",
         [&] {
             page([](AccountsPageState& p) {
                 for (AccountView& row : p.view.rows)
                     if (row.kind == "claude")
                         row.current = row.id == "claude-team";
             });
         }},
        {"the sound switch turned off", [&] { page([](AccountsPageState& p) { p.sounds = false; }); }},
        {"the update row's text changed", [&] { menu.updates.move(UpdateRowState::busyWith("Checking for Updates…")); }},
        {"the waiting sessions leave",
         [&] {
             menu.waiting = WaitingFrame::none;
             rebuild();
         }},
    };

    Shown before = exported.settled();
    uint revision = exported.view.menu()->revision();
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        change.make();
        const Shown after = exported.settled();
        EXPECT_GT(exported.view.menu()->revision(), revision) << "the revision moves on";
        revision = exported.view.menu()->revision();
        expectTheTowerMenusMarks(after, menu.menu->items());
        // An entry keeps its id while it is what it was.
        for (const char* kept : {"Quit Ombrix", "Settings…", "Made by Corvel"}) {
            const Shown* was = labelled(before, QString::fromUtf8(kept));
            const Shown* is = labelled(after, QString::fromUtf8(kept));
            ASSERT_TRUE(was && is) << kept;
            EXPECT_EQ(is->id, was->id) << kept;
        }
        before = after;
    }
    EXPECT_TRUE(labelled(before, "Checking for Updates…"));
    ASSERT_TRUE(labelled(before, "Sound"));
    EXPECT_EQ(labelled(before, "Sound")->check, false);
}

QString textOf(const TowerMenuItem& item) {
    switch (item.type) {
    case TowerMenuItem::Type::separator:
        return QStringLiteral("—");
    case TowerMenuItem::Type::plain:
        return item.title;
    case TowerMenuItem::Type::row:
        return TowerMenuExport::line(item.row->content());
    case TowerMenuItem::Type::update:
        return item.row->itemTitle();
    }
    return {};
}

QStringList textsOf(const std::vector<ExportedMenuEntry>& entries) {
    QStringList texts;
    for (const ExportedMenuEntry& entry : entries)
        texts << (entry.separator ? QStringLiteral("—") : entry.text);
    return texts;
}

bool opensAnAccount(const TowerMenuItem& item) { return item.door && item.door->route.accountId(); }

// Each agent kind's accounts sit in a submenu of the kind's row, the current ones checked, so the top level is as
// long however many accounts there are; everything else stays in the tower menu's order.
TEST(TowerMenuExport, EachKindsAccountsSitInASubmenuOfItsRow) {
    MenuRig menu(true);
    menu.tower = towerOf("calm", {towerAgent("claude", "calm", 1), towerAgent("codex", "calm", 1)});
    menu.rig.store->setState(MenuRig::english());
    const std::vector<TowerMenuItem>& items = menu.build();
    const std::vector<ExportedMenuEntry> entries = TowerMenuExport::entries(items);

    QStringList topLevel;
    for (const TowerMenuItem& item : items)
        if (!opensAnAccount(item))
            topLevel << textOf(item);
    ASSERT_EQ(textsOf(entries), topLevel);

    int kinds = 0;
    for (std::size_t at = 0; at < items.size(); ++at) {
        if (!items[at].door || !items[at].door->route.agentKind())
            continue;
        ++kinds;
        const QString kind = textOf(items[at]);
        SCOPED_TRACE(kind.toStdString());
        QStringList accounts;
        QList<bool> current;
        for (std::size_t next = at + 1; next < items.size() && opensAnAccount(items[next]); ++next) {
            accounts << textOf(items[next]);
            current << items[next].row->content().checked;
        }
        const auto row = std::find_if(entries.begin(), entries.end(),
                                      [&](const ExportedMenuEntry& entry) { return entry.text == kind; });
        ASSERT_NE(row, entries.end());
        EXPECT_EQ(textsOf(row->submenu), accounts);
        for (qsizetype i = 0; i < accounts.size() && i < qsizetype(row->submenu.size()); ++i)
            EXPECT_EQ(row->submenu[std::size_t(i)].checked, current[i] ? std::optional(true) : std::nullopt)
                << accounts[i].toStdString();
        // Choosing an account opens its page, as its row in the tower menu does.
        ASSERT_FALSE(row->submenu.empty());
        row->submenu.front().action();
        EXPECT_EQ(menu.opened.last().kind(), AccountsRoute::Kind::account);
    }
    EXPECT_EQ(kinds, 3);

    // Two hundred accounts: the top level does not grow.
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) {
        const QList<AccountView> fixture = page.view.rows;
        for (int i = 0; page.view.rows.size() < 200; ++i)
            addAccount(page, fixture[i % fixture.size()].id, QStringLiteral("many-%1").arg(i),
                       QStringLiteral("Desk %1").arg(i));
    }));
    const std::vector<ExportedMenuEntry> many = TowerMenuExport::entries(menu.build());
    EXPECT_EQ(many.size(), entries.size());
}

// A host opening the menu has the page reloaded behind it once, however many ways it says so, and the menu it then
// shows follows the page; choosing an entry runs what the tower menu's entry runs.
TEST(TowerMenuExportView, AHostOpeningTheMenuReloadsThePageAndItsChoicesRunTheEntries) {
    Exported exported;
    MenuRig& menu = exported.menu;
    menu.rig.attachWith(MenuRig::english());
    menu.waiting = waitingOf(sessions(4));
    menu.menu->build();
    const auto loads = [&] { return menu.rig.paths().count("/api/accounts"); };
    const int before = loads();

    const AccountsPageState grown =
        MenuRig::english([](AccountsPageState& p) { addAccount(p, "claude-team", "claude-desk", "Desk"); });
    menu.rig.transport->answer(200, test::json(grown), 20ms);
    EXPECT_TRUE(exported.host->aboutToShow(0));
    exported.host->send(0, QStringLiteral("opened"));
    EXPECT_FALSE(menu.menu->shown()) << "the tower menu itself stays closed";
    ASSERT_TRUE(exported.host->settle());
    menu.rig.passAnswerTime(20ms);
    EXPECT_EQ(loads(), before + 1);
    Shown shown = exported.settled();
    const Shown* desk = nullptr;
    for (const Shown& entry : shown.children)
        if (entry.label.startsWith("Claude"))
            for (const Shown& account : entry.children)
                if (account.label.startsWith("Desk"))
                    desk = &account;
    EXPECT_TRUE(desk) << "the reloaded page's new account, under its kind\n" << outline(shown).toStdString();
    EXPECT_EQ(exported.host->aboutToShow(labelled(shown, "2 More")->id), false) << "a submenu reloads nothing";

    const auto choose = [&](const QString& label) {
        const Shown* entry = labelled(shown, label);
        ASSERT_TRUE(entry) << label.toStdString();
        exported.host->send(entry->id, QStringLiteral("clicked"));
    };
    choose("Settings…");
    ASSERT_TRUE(test::spinUntil([&] { return !menu.opened.isEmpty(); }, 5s));
    EXPECT_EQ(menu.opened.last(), AccountsRoute::preferences());
    // A waiting session of the submenu is brought forward.
    choose(labelled(shown, "2 More")->children.last().label);
    ASSERT_TRUE(test::spinUntil([&] { return !menu.forward.isEmpty(); }, 5s));
    EXPECT_EQ(menu.forward.last(), 103);
    // A switch turns, and the host sees its check mark follow.
    ASSERT_EQ(labelled(shown, "Automatic Updates")->check, true);
    choose("Automatic Updates");
    ASSERT_TRUE(test::spinUntil([&] { return !menu.autoUpdates; }, 5s));
    shown = exported.settled();
    EXPECT_EQ(labelled(shown, "Automatic Updates")->check, false);
    // A header only names its section.
    choose("Accounts");
    choose("Quit Ombrix");
    ASSERT_TRUE(test::spinUntil([&] { return menu.quits == 1; }, 5s));
    EXPECT_EQ(menu.opened.size(), 1);
}

// Between openings the exported menu follows what changed, once for all that changed together, so that a host
// showing its copy before it asks for a new one shows the menu as it is; while the tower menu is open, the
// opening's own builds do.
TEST(TowerMenuExportView, BetweenOpeningsTheMenuFollowsWhatChanged) {
    Exported exported;
    MenuRig& menu = exported.menu;
    menu.rig.store->setState(MenuRig::english());
    menu.menu->build();
    exported.settled();
    int builds = 0;
    QObject::connect(menu.menu.get(), &TowerMenu::built, [&] { ++builds; });

    menu.waiting = waitingOf(sessions(2));
    exported.view.follow();
    exported.view.follow();
    EXPECT_TRUE(test::spinUntil([&] { return labelled(shownOf(exported.host->copy()), "Waiting on You"); }, 5s));
    EXPECT_EQ(builds, 1);

    menu.menu->aboutToOpen();
    builds = 0;
    menu.waiting = WaitingFrame::none;
    exported.view.follow();
    test::drainEvents();
    EXPECT_EQ(builds, 0);
    menu.menu->closed();
}

} // namespace
} // namespace ombrix
