#include "tower/TowerMenuRig.h"

#include "support/CachingMenuHost.h"
#include "support/ImportingMenuHost.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"
#include "tower/TowerMenuExport.h"
#include "tower/ui/TowerMenuExportView.h"
#include "watch/WaitingWords.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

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

// Each entry of the tower menu but its separators; the entry that holds the waiting sessions past those listed
// counts them its own way in the export, so only the sessions it holds are met.
void eachEntry(const std::vector<TowerMenuItem>& items, const std::function<void(const TowerMenuItem&)>& meet) {
    for (const TowerMenuItem& item : items) {
        if (item.submenu)
            eachEntry(*item.submenu, meet);
        else if (item.type != TowerMenuItem::Type::separator)
            meet(item);
    }
}

void marksOf(const std::vector<TowerMenuItem>& items, QHash<QString, Marks>& marks) {
    eachEntry(items, [&](const TowerMenuItem& item) {
        if (item.type == TowerMenuItem::Type::update) {
            marks.insert(item.row->itemTitle(), {});
        } else if (item.type == TowerMenuItem::Type::plain) {
            marks.insert(item.title, {std::nullopt, item.key.has_value()});
        } else {
            const MenuRowContent& content = item.row->content();
            const bool shows = item.toggles || content.checked;
            marks.insert(TowerMenuExport::line(content), {shows ? std::optional(content.checked) : std::nullopt, false});
        }
    });
}

bool holdsOthers(const Shown& entry) { return !entry.children.isEmpty() && entry.label.endsWith(" More"); }

void collect(const Shown& menu, QHash<QString, Marks>& shown) {
    for (const Shown& entry : menu.children) {
        if (!entry.separator && !holdsOthers(entry))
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

// GNOME Shell reads the menu: the call comes from a program named as GNOME Shell's process is, dbus-send under that
// name.
void readAsGnomeShell(const QString& bus, const QString& item) {
    QTemporaryDir folder;
    const QString shell = folder.filePath(QStringLiteral("gnome-shell"));
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QStringLiteral("dbus-send")), shell));
    QProcess caller;
    caller.start(shell,
                 {QStringLiteral("--bus=") + bus, QStringLiteral("--print-reply"), QStringLiteral("--dest=") + item,
                  kMenuPath, QStringLiteral("com.canonical.dbusmenu.GetLayout"), QStringLiteral("int32:0"),
                  QStringLiteral("int32:-1"), QStringLiteral("array:string:label")});
    // The menu answers on this thread's event loop.
    ASSERT_TRUE(test::spinUntil([&] { return caller.state() == QProcess::NotRunning; }, 10s));
    EXPECT_EQ(caller.exitCode(), 0) << caller.readAllStandardError().toStdString();
}

enum class Host { gnomeShell, other };

// The exported menu of a tower menu, on a bus of its own, with a host that keeps a copy of it; GNOME Shell reads it
// first when the host is GNOME's.
struct Exported {
    test::PrivateBus bus;
    MenuRig menu{true};
    TowerMenuExportView view{menu.menu.get()};
    QString service;
    std::unique_ptr<test::CachingMenuHost> host;

    explicit Exported(Host reader = Host::other) {
        menu.tower = towerOf("calm", {towerAgent("claude", "calm", 1), towerAgent("codex", "calm", 1)});
        QDBusConnection item = bus.connect();
        service = item.baseService();
        EXPECT_TRUE(view.menu()->serve(item, kMenuPath));
        menu.menu->build();
        if (reader == Host::gnomeShell)
            readAsGnomeShell(bus.address(), item.baseService());
        host = std::make_unique<test::CachingMenuHost>(bus.connect(), item.baseService(), kMenuPath);
        EXPECT_TRUE(host->start());
    }

    // The host's copy once it has taken every change, checked against a fresh read of the menu.
    Shown settled() {
        EXPECT_TRUE(host->settle());
        const std::optional<ExportedMenuNode> fresh = host->fetch();
        EXPECT_TRUE(fresh);
        const ExportedMenuNode copy = host->copy();
        if (fresh) {
            EXPECT_EQ(copy, *fresh) << "the host's copy:\n"
                                    << outline(shownOf(copy)).toStdString() << "a fresh read:\n"
                                    << outline(shownOf(*fresh)).toStdString();
        }
        return shownOf(copy);
    }

    // The host's copy before a run of changes, and after each: the revision has moved on, and every entry has the
    // tower menu's marks.
    Shown start() {
        revision = view.menu()->revision();
        return settled();
    }
    Shown changed() {
        const Shown after = settled();
        EXPECT_GT(view.menu()->revision(), revision) << "the revision moves on";
        revision = view.menu()->revision();
        expectTheTowerMenusMarks(after, menu.menu->items());
        return after;
    }
    uint revision = 0;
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

    Shown before = exported.start();
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        change.make();
        const Shown after = exported.changed();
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

bool opensAKind(const TowerMenuItem& item) { return item.door && item.door->route.agentKind(); }

// Each agent kind's rows (its accounts, the current ones checked, then its suggested move) sit in a submenu of the
// kind's row, so the top level is as long however many accounts there are.
TEST(TowerMenuExport, EachKindsRowsSitInASubmenuOfItsRow) {
    MenuRig menu(true);
    menu.tower = towerOf("calm", {towerAgent("claude", "calm", 1), towerAgent("codex", "calm", 1)});
    menu.rig.store->setState(MenuRig::english());
    const std::vector<TowerMenuItem>& items = menu.build();
    const std::vector<ExportedMenuEntry> entries = TowerMenuExport::entries(*menu.menu);

    int kinds = 0;
    for (std::size_t at = 0; at < items.size(); ++at) {
        if (!opensAKind(items[at]))
            continue;
        ++kinds;
        const QString kind = textOf(items[at]);
        SCOPED_TRACE(kind.toStdString());
        QStringList rows;
        QList<std::optional<bool>> checks;
        for (std::size_t next = at + 1; next < items.size() && items[next].type == TowerMenuItem::Type::row &&
                                        !opensAKind(items[next]) && !items[next].row->content().header;
             ++next) {
            rows << textOf(items[next]);
            checks << (items[next].row->content().checked ? std::optional(true) : std::nullopt);
        }
        const auto row = std::find_if(entries.begin(), entries.end(),
                                      [&](const ExportedMenuEntry& entry) { return entry.text == kind; });
        ASSERT_NE(row, entries.end());
        EXPECT_EQ(textsOf(row->submenu), rows);
        for (qsizetype i = 0; i < rows.size() && i < qsizetype(row->submenu.size()); ++i)
            EXPECT_EQ(row->submenu[std::size_t(i)].checked, checks[i]) << rows[i].toStdString();
        // Choosing an account opens its page, as its row in the tower menu does.
        ASSERT_FALSE(row->submenu.empty());
        row->submenu.front().action();
        EXPECT_EQ(menu.opened.last().kind(), AccountsRoute::Kind::account);
    }
    EXPECT_EQ(kinds, 3);
    const auto move = std::find_if(entries.begin(), entries.end(), [](const ExportedMenuEntry& entry) {
        return entry.text.startsWith("Move atlas to Personal");
    });
    EXPECT_EQ(move, entries.end()) << "the suggested move sits with its kind's accounts";

    // Two hundred accounts: the top level does not grow.
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) {
        const QList<AccountView> fixture = page.view.rows;
        for (int i = 0; page.view.rows.size() < 200; ++i)
            addAccount(page, fixture[i % fixture.size()].id, QStringLiteral("many-%1").arg(i),
                       QStringLiteral("Desk %1").arg(i));
    }));
    menu.build();
    EXPECT_EQ(textsOf(TowerMenuExport::entries(*menu.menu)), textsOf(entries));
}

// GNOME Shell's AppIndicator extension, whose menus are the tallest, draws an entry 36 px high and a separator
// 13 px, never scrolls the top level of a menu, and opens a submenu inside the menu in the room the top level
// leaves: on an 800-px screen a menu holds 722 px of entries (from y = 44 to y = 766).
constexpr int kGnomeRow = 36;
constexpr int kGnomeSeparator = 13;
constexpr int kGnomeMenu = 766 - 44;
// An open submenu shows at least this many of its entries, and scrolls.
constexpr int kSubmenuRows = 3;

int gnomeHeight(const std::vector<ExportedMenuEntry>& entries) {
    int height = 0;
    for (const ExportedMenuEntry& entry : entries)
        height += entry.separator ? kGnomeSeparator : kGnomeRow;
    return height;
}

int gnomeHeight(const Shown& menu) {
    int height = 0;
    for (const Shown& entry : menu.children)
        height += entry.separator ? kGnomeSeparator : kGnomeRow;
    return height;
}

// An entry as a user finds it: its text, and whether choosing it does something.
QString found(const QString& text, bool acts) { return text + (acts ? QStringLiteral(" ⏎") : QString()); }

// Every entry of the tower menu but the headers, which may hold their sections, and the entry holding the waiting
// sessions past those listed: left out on both sides.
void foundIn(const std::vector<TowerMenuItem>& items, QStringList& out) {
    eachEntry(items, [&](const TowerMenuItem& item) {
        if (item.type == TowerMenuItem::Type::update)
            out << found(item.row->itemTitle(), item.row->itemEnabled());
        else if (item.type == TowerMenuItem::Type::plain)
            out << found(item.title, item.enabled && item.action);
        else if (!item.row->content().header)
            out << found(textOf(item), item.row->content().enabled);
    });
}

void foundIn(const std::vector<ExportedMenuEntry>& entries, QStringList& out) {
    for (const ExportedMenuEntry& entry : entries) {
        if (!entry.separator && entry.what != "more" && !entry.what.startsWith("header "))
            out << found(entry.text, entry.enabled && entry.action);
        foundIn(entry.submenu, out);
    }
}

bool atTop(const std::vector<ExportedMenuEntry>& entries, const QString& start) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const ExportedMenuEntry& entry) { return entry.text.startsWith(start); });
}

AgentsFrame running(int count, double at = menuNow()) {
    AgentProject project;
    project.name = "atlas";
    const QStringList names{"notes", "parser", "tests", "docs", "build", "lint"};
    for (int i = 0; i < count; ++i)
        project.sessions << test::agentSession(11 + i, (5 - i) * 1e8, names[i % names.size()]);
    return test::agentsOf({project}, at);
}

// The sample as the demonstration engine shows it: the keep-alive service off, three agent kinds with their
// readings, every accounts screen, two running sessions and one waiting session.
void sample(MenuRig& menu) {
    menu.service = ServiceFrame{false, true, std::nullopt, false};
    menu.tower = towerOf(
        "calm", {towerAgent("claude", "calm", 1), towerAgent("codex", "calm", 1), towerAgent("gemini", "calm", 0)});
    menu.agents = running(2);
    menu.waiting = waitingOf(sessions(1));
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) { page.fleet = true; }));
}

void manyAccounts(MenuRig& menu, const QStringList& kinds) {
    menu.rig.store->setState(MenuRig::english([&](AccountsPageState& page) {
        page.fleet = true;
        const AccountView like = page.view.rows.first();
        for (int i = 0; page.view.rows.size() < 200; ++i) {
            AccountView row = like;
            row.id = QStringLiteral("many-%1").arg(i);
            row.name = row.label = QStringLiteral("Desk %1").arg(i);
            row.kind = kinds[i % kinds.size()];
            row.current = false;
            row.duplicateOf.reset();
            page.view.rows.append(row);
        }
    }));
}

// Little to show: one kind, nothing running or waiting, the two screens every page has.
void quiet(MenuRig& menu) {
    menu.tower = towerOf("calm", {towerAgent("claude", "calm", 0)});
    menu.service.reset();
    menu.waiting = WaitingFrame::none;
    menu.agents = running(0);
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) {
        test::keepKinds(page, {"claude"});
        page.links = page.ready = page.fleet = false;
        page.rotation.reset();
    }));
}

// On an 800-px screen GNOME shows the exported menu's top level whole with room for an open submenu, however long
// the tower menu grows: sections fold into submenus under their own header, least reached first, and every entry
// of the tower menu is still there once, doing what it does. The status line, the switches, the settings and Quit
// stay at hand.
TEST(TowerMenuExport, TheTopLevelLeavesRoomForASubmenuOnAnEightHundredPixelScreenAndHoldsEveryEntry) {
    const QString first = "Claude · desk-0 ·";
    const QString second = "Claude · desk-1 ·";
    const QString claude = "Claude · available";
    const struct {
        const char* state;
        std::function<void(MenuRig&)> make;
        QStringList atHand;
        QStringList folded;
    } states[] = {
        {"one kind with nothing running or waiting: whole", quiet, {claude, "Add Account…", "No agent running"}, {}},
        {"the sample", sample, {"Waiting on You", first}, {claude, "Add Account…", "All Sessions…"}},
        {"the sample with 3 waiting sessions",
         [](MenuRig& menu) {
             sample(menu);
             menu.waiting = waitingOf(sessions(3));
         },
         {"Waiting on You"},
         {first, claude}},
        {"the sample with 13 waiting sessions",
         [](MenuRig& menu) {
             sample(menu);
             menu.waiting = waitingOf(sessions(13));
         },
         {"Waiting on You"},
         {first, second, claude}},
        {"13 waiting sessions with the service on",
         [](MenuRig& menu) {
             sample(menu);
             menu.service.reset();
             menu.waiting = waitingOf(sessions(13));
         },
         {first, "12 More"},
         {second, claude}},
        {"13 waiting and 6 running sessions, read long ago",
         [](MenuRig& menu) {
             sample(menu);
             menu.waiting = waitingOf(sessions(13));
             menu.agents = running(6, menuNow() - 600'000);
         },
         {},
         {first, "Older reading", "Claude · tests"}},
        {"13 waiting sessions and 200 accounts",
         [](MenuRig& menu) {
             sample(menu);
             menu.waiting = waitingOf(sessions(13));
             manyAccounts(menu, {"claude", "codex", "gemini"});
         },
         {},
         {first, claude}},
        {"13 waiting sessions and 200 accounts of 8 kinds",
         [](MenuRig& menu) {
             sample(menu);
             menu.waiting = waitingOf(sessions(13));
             manyAccounts(menu, {"claude", "codex", "gemini", "quill", "tern", "moss", "brook", "flint"});
         },
         {},
         {first, claude, "Quill"}},
        {"13 waiting and 6 running sessions with no account listed",
         [](MenuRig& menu) {
             sample(menu);
             menu.waiting = waitingOf(sessions(13));
             menu.agents = running(6, menuNow() - 600'000);
             menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) {
                 page.fleet = true;
                 page.view.rows.clear();
             }));
         },
         {},
         {first, "Add Account…", "All Sessions…"}},
        {"no page yet: the accounts could not be read",
         [](MenuRig& menu) {
             sample(menu);
             menu.waiting = waitingOf(sessions(13));
             menu.rig.store->setState(std::nullopt);
             menu.rig.store->show("The engine is not answering.", true);
         },
         {first, second},
         {"Add Account…", "All Sessions…"}},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.state);
        MenuRig menu(true);
        state.make(menu);
        const std::vector<TowerMenuItem>& items = menu.build();
        const std::vector<ExportedMenuEntry> entries =
            TowerMenuExport::entries(*menu.menu, MenuHostBounds::of(QStringLiteral("gnome-shell")));

        EXPECT_LE(gnomeHeight(entries) + kSubmenuRows * kGnomeRow, kGnomeMenu)
            << textsOf(entries).join('\n').toStdString();
        QStringList tower;
        foundIn(items, tower);
        QStringList exported;
        foundIn(entries, exported);
        tower.sort();
        exported.sort();
        EXPECT_EQ(exported, tower);

        // What a user reaches most stays at hand; what folded sits in a submenu of the top level.
        QStringList atHand = state.atHand;
        atHand << textOf(items.front());
        for (const TowerMenuItem& item : items)
            if (item.toggles ||
                QStringList{"Keep Sessions Alive…", "Try Again", "Settings…", "Quit Ombrix"}.contains(item.title))
                atHand << textOf(item);
        for (const QString& entry : atHand)
            EXPECT_TRUE(atTop(entries, entry)) << entry.toStdString() << "\n"
                                               << textsOf(entries).join('\n').toStdString();
        // GNOME's extension opens no submenu inside a submenu.
        for (const ExportedMenuEntry& entry : entries)
            for (const ExportedMenuEntry& inner : entry.submenu)
                EXPECT_TRUE(inner.submenu.empty()) << inner.text.toStdString() << " holds a submenu in a submenu";
        for (const QString& entry : state.folded) {
            EXPECT_FALSE(atTop(entries, entry)) << entry.toStdString();
            EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                    [&](const ExportedMenuEntry& holder) { return atTop(holder.submenu, entry); }))
                << entry.toStdString() << " sits in a submenu of the top level";
        }
    }
}

// The first entry, at any depth, whose label starts with `start`; null when there is none.
const Shown* startingWith(const Shown& menu, const QString& start) {
    for (const Shown& entry : menu.children) {
        if (entry.label.startsWith(start))
            return &entry;
        if (const Shown* inner = startingWith(entry, start))
            return inner;
    }
    return nullptr;
}

// The entry that holds the waiting sessions past those listed.
const Shown* others(const Shown& menu) {
    for (const Shown& entry : menu.children) {
        if (holdsOthers(entry))
            return &entry;
        if (const Shown* inner = others(entry))
            return inner;
    }
    return nullptr;
}

QSet<int> idsIn(const Shown& menu) {
    QSet<int> ids;
    for (const Shown& entry : menu.children) {
        ids.insert(entry.id);
        ids.unite(idsIn(entry));
    }
    return ids;
}

bool topHolds(const Shown& menu, const QString& start) {
    return std::any_of(menu.children.begin(), menu.children.end(),
                       [&](const Shown& entry) { return entry.label.startsWith(start); });
}

// As the menu grows and shrinks, sections fold into submenus and come back in GNOME Shell, their entries moving
// between the top level and a submenu: a host that keeps what it was told ends each change with the menu as it is,
// its top level leaving room for an open submenu on an 800-px screen, and a folded entry does what it does.
TEST(TowerMenuExportView, ACachingHostFollowsSectionsFoldingAndComingBack) {
    Exported exported(Host::gnomeShell);
    MenuRig& menu = exported.menu;
    AccountsStore& store = *menu.rig.store;
    menu.tower = towerOf("calm", {towerAgent("claude", "calm", 1), towerAgent("codex", "calm", 1)});
    const auto busy = [&](int waiting, bool asleep, bool allKinds) {
        menu.service = asleep ? std::optional(ServiceFrame{false, true, std::nullopt, false}) : std::nullopt;
        menu.waiting = waitingOf(sessions(waiting));
        menu.agents = running(2);
        store.setState(MenuRig::english([&](AccountsPageState& page) {
            page.fleet = true;
            if (!allKinds)
                test::keepKinds(page, {"claude"});
        }));
        menu.menu->build();
    };
    const QString first = "Claude · desk-0 ·";
    const QString second = "Claude · desk-1 ·";
    const QString claude = "Claude · available";

    const struct {
        const char* change;
        std::function<void()> make;
        QStringList atTop;
        QStringList folded;
    } changes[] = {
        {"one kind with nothing running or waiting: whole",
         [&] {
             quiet(menu);
             menu.menu->build();
         },
         {"Add Account…", "No agent running", claude},
         {}},
        {"a waiting and two running sessions, and every screen: the screens and the running sessions fold",
         [&] { busy(1, false, false); },
         {first, claude, "Running"},
         {"Add Account…", "Link a Computer…", "All Sessions…", "Claude · notes"}},
        {"three kinds: the kinds fold", [&] { busy(1, false, true); }, {first}, {claude, "Codex"}},
        {"13 waiting sessions while the service is off: all of them fold",
         [&] { busy(13, true, true); },
         {"Waiting on You"},
         {first, second, claude}},
        {"the service on again: the first comes back, the others in 12 More",
         [&] { busy(13, false, true); },
         {first, "12 More"},
         {second, claude}},
        {"one kind and one waiting session: the kind comes back", [&] { busy(1, false, false); }, {first, claude}, {}},
        {"little to show again: all of it comes back",
         [&] {
             quiet(menu);
             menu.menu->build();
         },
         {"Add Account…", "No agent running", claude},
         {}},
    };

    store.setState(MenuRig::english());
    menu.menu->build();
    Shown before = exported.start();
    QSet<int> given = idsIn(before);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        change.make();
        const Shown after = exported.changed();
        EXPECT_LE(gnomeHeight(after) + kSubmenuRows * kGnomeRow, kGnomeMenu) << outline(after).toStdString();
        for (const QString& start : change.atTop)
            EXPECT_TRUE(topHolds(after, start)) << start.toStdString() << "\n" << outline(after).toStdString();
        for (const QString& start : change.folded) {
            EXPECT_FALSE(topHolds(after, start)) << start.toStdString() << "\n" << outline(after).toStdString();
            EXPECT_TRUE(std::any_of(after.children.begin(), after.children.end(),
                                    [&](const Shown& entry) { return topHolds(entry, start); }))
                << start.toStdString() << " sits in a submenu of the top level";
        }
        // An entry keeps its id, or comes back under one no entry ever had: the host adds it where it belongs.
        for (const char* kept : {"Quit Ombrix", "Settings…", "Sound"}) {
            const Shown* was = labelled(before, QString::fromUtf8(kept));
            const Shown* is = labelled(after, QString::fromUtf8(kept));
            ASSERT_TRUE(was && is) << kept;
            EXPECT_TRUE(is->id == was->id || !given.contains(is->id)) << kept;
        }
        given.unite(idsIn(after));
        before = after;

        if (change.folded.contains("Link a Computer…")) {
            // Folded entries do what they do.
            exported.host->send(labelled(after, "Link a Computer…")->id, QStringLiteral("clicked"));
            ASSERT_TRUE(test::spinUntil([&] { return !menu.opened.isEmpty(); }, 5s));
            EXPECT_EQ(menu.opened.last(), AccountsRoute::computers());
            exported.host->send(labelled(after, "All Sessions…")->id, QStringLiteral("clicked"));
            ASSERT_TRUE(test::spinUntil([&] { return menu.activities == 1; }, 5s));
        }
    }
}

// A host opening the menu has the page reloaded behind it once, however many ways it says so, and the menu it then
// shows follows the page; the opening counts as served once the page has answered (what it made may then go back
// to the system); choosing an entry runs what the tower menu's entry runs.
TEST(TowerMenuExportView, AHostOpeningTheMenuReloadsThePageAndItsChoicesRunTheEntries) {
    Exported exported;
    MenuRig& menu = exported.menu;
    menu.rig.attachWith(MenuRig::english());
    menu.waiting = waitingOf(sessions(4));
    menu.menu->build();
    const auto loads = [&] { return menu.rig.paths().count("/api/accounts"); };
    const int before = loads();
    int served = 0;
    QObject::connect(&exported.view, &TowerMenuExportView::openingServed, [&served] { ++served; });

    const AccountsPageState grown =
        MenuRig::english([](AccountsPageState& p) { addAccount(p, "claude-team", "claude-desk", "Desk"); });
    menu.rig.transport->answer(200, test::json(grown), 20ms);
    EXPECT_TRUE(exported.host->aboutToShow(0));
    exported.host->send(0, QStringLiteral("opened"));
    EXPECT_FALSE(menu.menu->shown()) << "the tower menu itself stays closed";
    ASSERT_TRUE(exported.host->settle());
    EXPECT_EQ(served, 0) << "the page has not answered yet";
    menu.rig.passAnswerTime(20ms);
    EXPECT_EQ(loads(), before + 1);
    Shown shown = exported.settled();
    EXPECT_TRUE(startingWith(shown, "Desk")) << "the reloaded page's new account\n" << outline(shown).toStdString();
    EXPECT_EQ(served, 1) << "one opening, said two ways";
    const Shown* more = others(shown);
    ASSERT_TRUE(more) << outline(shown).toStdString();
    EXPECT_EQ(exported.host->aboutToShow(more->id), false) << "a submenu reloads nothing";
    ASSERT_TRUE(exported.host->settle());
    EXPECT_EQ(served, 1) << "a submenu's opening serves nothing more";

    const auto choose = [&](const QString& label) {
        const Shown* entry = labelled(shown, label);
        ASSERT_TRUE(entry) << label.toStdString();
        exported.host->send(entry->id, QStringLiteral("clicked"));
    };
    choose("Settings…");
    ASSERT_TRUE(test::spinUntil([&] { return !menu.opened.isEmpty(); }, 5s));
    EXPECT_EQ(menu.opened.last(), AccountsRoute::preferences());
    // A waiting session of the submenu is brought forward.
    choose(more->children.last().label);
    ASSERT_TRUE(test::spinUntil([&] { return !menu.forward.isEmpty(); }, 5s));
    EXPECT_EQ(menu.forward.last(), 103);
    // A switch turns, and the host sees its check mark follow.
    ASSERT_EQ(labelled(shown, "Automatic Updates")->check, true);
    choose("Automatic Updates");
    ASSERT_TRUE(test::spinUntil([&] { return !menu.autoUpdates; }, 5s));
    shown = exported.settled();
    EXPECT_EQ(labelled(shown, "Automatic Updates")->check, false);
    // A header only names its section, or holds it.
    choose("Accounts");
    choose("Quit Ombrix");
    ASSERT_TRUE(test::spinUntil([&] { return menu.quits == 1; }, 5s));
    EXPECT_EQ(menu.opened.size(), 1);
}

// KDE Plasma shows the exported menu where it opened it and grows it in place: sessions that begin waiting while it
// shows would push "Quit Ombrix" below the screen. Their section comes once the menu closed; meanwhile the entries
// it shows say what changed (the line at the top counts the sessions, a kind's row tells its new reading).
TEST(TowerMenuExportView, SessionsThatBeginWaitingWhilePlasmaShowsTheMenuComeOnceItClosed) {
    Exported exported;
    MenuRig& menu = exported.menu;
    menu.rig.store->setState(MenuRig::english());
    menu.menu->build();
    exported.settled();
    test::ImportingMenuHost plasma(exported.bus.connect(), exported.service, kMenuPath);
    ASSERT_TRUE(plasma.start());
    const std::optional<QList<int>> placed = plasma.open(0);
    ASSERT_TRUE(placed);
    const Shown before = shownOf(plasma.copy());
    ASSERT_EQ(before.children.last().label, "Quit Ombrix");
    ASSERT_TRUE(startingWith(before, "Claude · available")) << outline(before).toStdString();

    const uint revision = exported.view.menu()->revision();
    menu.waiting = waitingOf(sessions(2));
    menu.tower = towerOf("soon", {towerAgent("claude", "out", 1), towerAgent("codex", "calm", 1)});
    exported.view.follow();
    ASSERT_TRUE(test::spinUntil([&] { return exported.view.menu()->revision() > revision; }, 5s));
    ASSERT_TRUE(plasma.settle());
    const Shown open = shownOf(plasma.copy());
    QList<int> ids;
    for (const Shown& entry : open.children)
        ids << entry.id;
    EXPECT_EQ(ids, *placed) << outline(open).toStdString();
    EXPECT_EQ(open.children.first().label, "2 sessions need you");
    EXPECT_TRUE(startingWith(open, "Claude · out")) << outline(open).toStdString();
    EXPECT_FALSE(labelled(open, "Waiting on You"));

    plasma.closeAll();
    ASSERT_TRUE(test::spinUntil([&] { return plasma.settle() && labelled(shownOf(plasma.copy()), "Waiting on You"); },
                                5s));
    const Shown closed = shownOf(plasma.copy());
    EXPECT_EQ(closed.children.size(), placed->size() + 4) << outline(closed).toStdString();
    EXPECT_EQ(closed.children.last().label, "Quit Ombrix");
    const std::optional<QList<int>> reopened = plasma.open(0);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->size(), closed.children.size()) << "it opens as it is";
}

// Between openings the exported menu follows what changed, once for all that changed meanwhile and at most every
// `kFollowEvery` however often it changes, so that a host showing its copy before it asks for a new one shows the
// menu as it is. A reading that changes nothing the menu says builds nothing and tells hosts nothing, and the entries
// still do what they do; the passing time alone, with no new reading, still changes what they say. While the tower
// menu is open, the opening's own builds do.
TEST(TowerMenuExportView, BetweenOpeningsTheMenuFollowsWhatChanged) {
    Exported exported;
    MenuRig& menu = exported.menu;
    menu.rig.store->setState(MenuRig::english());
    menu.menu->build();
    exported.settled();
    QElapsedTimer clock;
    clock.start();
    QList<qint64> builds;
    QObject::connect(menu.menu.get(), &TowerMenu::built, [&] { builds << clock.elapsed(); });
    QObject::connect(menu.menu.get(), &TowerMenu::builtUnseen, [&] { builds << clock.elapsed(); });

    menu.waiting = waitingOf(sessions(2));
    // Half a minute before their waits read a minute more.
    for (WaitingSession& session : menu.waiting.sessions)
        session.since = menu.now - 90'000;
    exported.view.follow();
    exported.view.follow();
    EXPECT_TRUE(test::spinUntil([&] { return labelled(shownOf(exported.host->copy()), "Waiting on You"); }, 5s));
    EXPECT_EQ(builds.size(), 1);

    // A reading that changes nothing the menu says: a new moment, the same sessions.
    const uint revision = exported.view.menu()->revision();
    menu.waiting.at += 1000;
    menu.now += 1000;
    const int reads = menu.reads;
    exported.view.follow();
    ASSERT_TRUE(test::spinUntil([&] { return menu.reads > reads; }, 5s)) << "the menu never followed";
    EXPECT_EQ(builds.size(), 1) << "built again for a reading that changes nothing it says";
    EXPECT_EQ(exported.view.menu()->revision(), revision);
    const Shown shown = exported.settled();
    ASSERT_TRUE(labelled(shown, "Automatic Updates"));
    exported.host->send(labelled(shown, "Automatic Updates")->id, QStringLiteral("clicked"));
    EXPECT_TRUE(test::spinUntil([&] { return !menu.autoUpdates; }, 5s)) << "the switch no longer turns";

    // The sessions' waits cross their minute with no new reading: the host reads the new minutes.
    const QString waited = WaitingWords::line(menu.waiting.sessions.first(), menu.now, false);
    ASSERT_TRUE(labelled(exported.settled(), WaitingWords::title(menu.waiting.sessions.first()) + " · " + waited));
    menu.now += 60'000;
    const QString later = WaitingWords::line(menu.waiting.sessions.first(), menu.now, false);
    ASSERT_NE(later, waited);
    exported.view.follow();
    EXPECT_TRUE(test::spinUntil(
        [&] {
            return labelled(shownOf(exported.host->copy()),
                            WaitingWords::title(menu.waiting.sessions.first()) + " · " + later);
        },
        5s))
        << outline(shownOf(exported.host->copy())).toStdString();

    // A reading at every turn of the event loop.
    builds.clear();
    int readings = 0;
    QTimer stream;
    stream.setInterval(0);
    QObject::connect(&stream, &QTimer::timeout, [&] {
        ++readings;
        menu.now += 1000;
        exported.view.follow();
    });
    stream.start();
    ASSERT_TRUE(test::spinUntil([&] { return builds.size() >= 3; }, 10s));
    stream.stop();
    EXPECT_GT(readings, builds.size());
    // Timers may fire a little early.
    const qint64 least = TowerMenuExportView::kFollowEvery.count() * 9 / 10;
    for (qsizetype i = 1; i < builds.size(); ++i)
        EXPECT_GE(builds[i] - builds[i - 1], least) << "followed again after " << builds[i] - builds[i - 1] << " ms";

    menu.menu->aboutToOpen();
    builds.clear();
    menu.waiting = WaitingFrame::none;
    exported.view.follow();
    EXPECT_FALSE(test::spinUntil([&] { return !builds.isEmpty(); }, 3 * TowerMenuExportView::kFollowEvery));
    menu.menu->closed();
}

// Each kind's row of the tower menu and the texts of the rows that follow it (its accounts and its suggested move).
QList<std::pair<QString, QStringList>> kindsOf(const std::vector<TowerMenuItem>& items) {
    QList<std::pair<QString, QStringList>> kinds;
    for (std::size_t at = 0; at < items.size(); ++at) {
        if (!opensAKind(items[at]))
            continue;
        QStringList rows;
        for (std::size_t next = at + 1; next < items.size() && items[next].type == TowerMenuItem::Type::row &&
                                        !opensAKind(items[next]) && !items[next].row->content().header;
             ++next)
            rows << textOf(items[next]);
        kinds.append({textOf(items[at]), rows});
    }
    return kinds;
}

QStringList labelsOf(const QList<Shown>& entries) {
    QStringList labels;
    for (const Shown& entry : entries)
        labels << (entry.separator ? QStringLiteral("—") : entry.label);
    return labels;
}

// Only GNOME Shell, which never scrolls a menu's top level and opens no submenu inside a submenu, gets the folds
// that keep the top level within its bounds. Hosts that cascade and scroll (KDE Plasma, XFCE's tray, waybar) get
// each kind's accounts and move in the kind's own submenu, at the top level, and every section where the tower menu
// has it.
TEST(TowerMenuExportView, OnlyGnomeShellGetsTheFolds) {
    const QString claude = "Claude · available";
    const struct {
        const char* state;
        std::function<void(MenuRig&)> make;
    } states[] = {
        {"the sample", sample},
        {"13 waiting sessions and 200 accounts",
         [](MenuRig& menu) {
             sample(menu);
             menu.waiting = waitingOf(sessions(13));
             manyAccounts(menu, {"claude", "codex", "gemini"});
         }},
    };
    for (const Host reader : {Host::gnomeShell, Host::other}) {
        for (const auto& state : states) {
            SCOPED_TRACE(std::string(reader == Host::gnomeShell ? "GNOME Shell, " : "another host, ") + state.state);
            Exported exported(reader);
            state.make(exported.menu);
            exported.menu.menu->build();
            const Shown shown = exported.settled();
            const std::vector<TowerMenuItem>& items = exported.menu.menu->items();
            const std::string outlined = outline(shown).toStdString();

            if (reader == Host::gnomeShell) {
                EXPECT_LE(gnomeHeight(shown) + kSubmenuRows * kGnomeRow, kGnomeMenu) << outlined;
                EXPECT_FALSE(topHolds(shown, claude)) << outlined;
                for (const Shown& entry : shown.children)
                    for (const Shown& inner : entry.children)
                        EXPECT_TRUE(inner.children.isEmpty()) << inner.label.toStdString() << " holds a submenu";
                continue;
            }
            // Each kind at the top level, holding its own rows.
            const QList<std::pair<QString, QStringList>> kinds = kindsOf(items);
            EXPECT_EQ(kinds.size(), 3);
            for (const auto& kindRows : kinds) {
                const QString& kind = kindRows.first;
                const QStringList& rows = kindRows.second;
                const auto row = std::find_if(shown.children.begin(), shown.children.end(),
                                              [&](const Shown& entry) { return entry.label == kind; });
                ASSERT_NE(row, shown.children.end()) << kind.toStdString() << " at the top level\n" << outlined;
                EXPECT_EQ(labelsOf(row->children), rows) << kind.toStdString();
            }
            // The other sections stand where the tower menu has them, their headers naming them.
            for (const char* top : {"Accounts", "Running", "All Sessions…", "Add Account…", "Link a Computer…"}) {
                const auto entry = std::find_if(shown.children.begin(), shown.children.end(), [&](const Shown& e) {
                    return e.label.startsWith(QString::fromUtf8(top));
                });
                ASSERT_NE(entry, shown.children.end()) << top << "\n" << outlined;
                EXPECT_TRUE(entry->children.isEmpty()) << top << " holds a submenu";
            }
            if (exported.menu.waiting.sessions.size() > TowerMenu::calls) {
                EXPECT_TRUE(topHolds(shown, "11 More")) << outlined;
            }
        }
    }
}

} // namespace
} // namespace ombrix
