#include "platform/ExportedMenu.h"

#include "support/CachingMenuHost.h"
#include "support/ImportingMenuHost.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include "platform/SystemLog.h"

#include <QDBusPendingCall>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

const QString kPath = QStringLiteral("/MenuBar");

ExportedMenuEntry entry(const QString& what, const QString& text = {}) {
    ExportedMenuEntry made;
    made.what = what;
    made.text = text.isEmpty() ? what : text;
    return made;
}

// Entries written as "a", "b+x+y" (b holding x and y) or "b+x/z" (x, inside b, holding z).
std::vector<ExportedMenuEntry> entriesOf(const QStringList& labels) {
    std::vector<ExportedMenuEntry> made;
    for (const QString& label : labels) {
        const QStringList parts = label.split(QLatin1Char('+'));
        made.push_back(entry(parts.first()));
        for (const QString& inner : parts.mid(1)) {
            const QStringList nested = inner.split(QLatin1Char('/'));
            made.back().submenu.push_back(entry(nested.first()));
            for (const QString& innermost : nested.mid(1))
                made.back().submenu.back().submenu.push_back(entry(innermost));
        }
    }
    return made;
}

// A menu on a bus of its own, read by a host that keeps a copy of it.
struct Served {
    test::PrivateBus bus;
    ExportedMenu menu;
    QString service;
    std::unique_ptr<test::CachingMenuHost> host;

    Served() {
        QDBusConnection item = bus.connect();
        service = item.baseService();
        EXPECT_TRUE(menu.serve(item, kPath));
        host = std::make_unique<test::CachingMenuHost>(bus.connect(), service, kPath);
        EXPECT_TRUE(host->start());
    }

    // A host that reads the menu one level at a time, as KDE Plasma's does.
    std::unique_ptr<test::ImportingMenuHost> importer() {
        auto made = std::make_unique<test::ImportingMenuHost>(bus.connect(), service, kPath);
        EXPECT_TRUE(made->start());
        return made;
    }

    // The entries as the host holds them once it has taken every change, which must be what a fresh read gives.
    QList<ExportedMenuNode> shown() {
        EXPECT_TRUE(host->settle());
        const std::optional<ExportedMenuNode> fresh = host->fetch();
        EXPECT_TRUE(fresh);
        const ExportedMenuNode copy = host->copy();
        if (fresh) {
            EXPECT_EQ(copy, *fresh);
        }
        return copy.children;
    }
};

QString labelOf(const ExportedMenuNode& node) { return node.properties.value(QStringLiteral("label")).toString(); }

// An entry keeps its id while it is the same thing of the same kind; one that changes kind comes back under a new
// id, so that no host keeps a check mark, a key or a submenu the entry no longer has.
TEST(ExportedMenu, AnEntryKeepsItsIdUntilItChangesKind) {
    const struct {
        const char* change;
        std::function<void(ExportedMenuEntry&)> edit;
        bool sameId;
    } cases[] = {
        {"a new text", [](ExportedMenuEntry& e) { e.text = QStringLiteral("Renamed"); }, true},
        {"disabled", [](ExportedMenuEntry& e) { e.enabled = false; }, true},
        {"a check mark", [](ExportedMenuEntry& e) { e.checked = false; }, false},
        {"a key", [](ExportedMenuEntry& e) { e.shortcut = {QStringLiteral("Control"), QStringLiteral("K")}; }, false},
        {"a submenu", [](ExportedMenuEntry& e) { e.submenu = {entry(QStringLiteral("inner"))}; }, false},
        {"a separator", [](ExportedMenuEntry& e) { e.separator = true; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Served served;
        ExportedMenuEntry changing = entry(QStringLiteral("changing"));
        served.menu.setEntries({entry(QStringLiteral("first")), changing, entry(QStringLiteral("last"))});
        const QList<ExportedMenuNode> before = served.shown();
        ASSERT_EQ(before.size(), 3);
        const uint revision = served.menu.revision();

        c.edit(changing);
        served.menu.setEntries({entry(QStringLiteral("first")), changing, entry(QStringLiteral("last"))});
        const QList<ExportedMenuNode> after = served.shown();
        ASSERT_EQ(after.size(), 3);
        EXPECT_GT(served.menu.revision(), revision);
        EXPECT_EQ(after[1].id == before[1].id, c.sameId);
        EXPECT_EQ(after[0].id, before[0].id);
        EXPECT_EQ(after[2].id, before[2].id);
    }
}

// Ids follow what entries are, not where they stand; one that leaves and comes back, or a new one, never gets an id
// an entry had before; entries that are the same thing keep theirs in their order among themselves.
TEST(ExportedMenu, IdsFollowTheEntriesAndAreNeverGivenAgain) {
    Served served;
    const auto ids = [&] {
        QMap<QString, int> found;
        for (const ExportedMenuNode& node : served.shown())
            found.insert(labelOf(node), node.id);
        return found;
    };
    served.menu.setEntries({entry("a"), entry("b"), entry("same", "one"), entry("same", "two")});
    const QMap<QString, int> first = ids();
    QSet<int> given(first.cbegin(), first.cend());

    served.menu.setEntries({entry("new"), entry("b"), entry("same", "one"), entry("same", "two")});
    const QMap<QString, int> moved = ids();
    EXPECT_EQ(moved["b"], first["b"]);
    EXPECT_EQ(moved["one"], first["one"]);
    EXPECT_EQ(moved["two"], first["two"]);
    EXPECT_FALSE(given.contains(moved["new"])) << "the new entry took the id of the one that left";
    given.insert(moved["new"]);

    served.menu.setEntries({entry("a"), entry("b"), entry("same", "one"), entry("same", "two")});
    EXPECT_FALSE(given.contains(ids()["a"])) << "an entry that came back took an id given before";

    // Nothing changed: nothing is said, and the revision stays.
    const uint revision = served.menu.revision();
    served.menu.setEntries({entry("a"), entry("b"), entry("same", "one"), entry("same", "two")});
    EXPECT_EQ(served.menu.revision(), revision);
}

// GNOME's extension never moves an entry it had on the screen: whatever went, came or changed places, the host
// shows the entries in the menu's order.
TEST(ExportedMenu, AHostThatNeverMovesAnEntryShowsTheEntriesInOrder) {
    const struct {
        const char* change;
        QStringList from;
        QStringList to;
    } cases[] = {
        {"one goes, and a new one follows the next", {"a", "b", "c", "d"}, {"b", "new", "c", "d"}},
        {"one goes from the top, a new one comes at the end", {"a", "b", "c"}, {"b", "c", "new"}},
        {"the last goes to the top", {"a", "b", "c"}, {"c", "a", "b"}},
        {"two change places", {"a", "b", "c"}, {"b", "a", "c"}},
        {"every other one is replaced", {"a", "b", "c", "d"}, {"a", "x", "c", "y"}},
        {"one goes into a submenu of the next", {"a", "b", "c"}, {"b+a", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Served served;
        served.menu.setEntries(entriesOf(c.from));
        served.shown();
        served.menu.setEntries(entriesOf(c.to));
        QStringList shown;
        for (const ExportedMenuNode& node : served.shown()) {
            QStringList parts{labelOf(node)};
            for (const ExportedMenuNode& inner : node.children)
                parts << labelOf(inner);
            shown << parts.join(QLatin1Char('+'));
        }
        EXPECT_EQ(shown, c.to);
    }
}

// Texts reach the host as written: it reads an underscore as a mnemonic's mark.
TEST(ExportedMenu, TextsReachTheHostAsWritten) {
    const struct {
        QString text;
        QString label;
    } cases[] = {
        {"Quit Ombrix", "Quit Ombrix"},
        {"ana_b@example.org · 40% left", "ana__b@example.org · 40% left"},
        {"R&D · notes & plans", "R&D · notes & plans"},
        {"tab\there", "tab here"},
    };
    Served served;
    std::vector<ExportedMenuEntry> entries;
    for (const auto& c : cases)
        entries.push_back(entry(c.text));
    served.menu.setEntries(entries);
    const QList<ExportedMenuNode> shown = served.shown();
    ASSERT_EQ(shown.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < shown.size(); ++i)
        EXPECT_EQ(labelOf(shown[i]), cases[i].label);
}

// A click runs the entry's action, a disabled entry's runs nothing; opening the menu itself, however a host says it,
// tells the application, and opening a submenu does not.
TEST(ExportedMenu, ClicksRunTheEntriesAndOpeningTheMenuIsTold) {
    Served served;
    int runs = 0;
    int openings = 0;
    served.menu.setOpening([&] { ++openings; });
    ExportedMenuEntry acting = entry("acting");
    acting.action = [&] { ++runs; };
    ExportedMenuEntry disabled = acting;
    disabled.what = QStringLiteral("disabled");
    disabled.enabled = false;
    ExportedMenuEntry more = entry("more");
    more.submenu = {acting};
    served.menu.setEntries({acting, disabled, more});
    const QList<ExportedMenuNode> shown = served.shown();
    ASSERT_EQ(shown.size(), 3);

    served.host->send(shown[1].id, QStringLiteral("clicked"));
    served.host->send(shown[0].id, QStringLiteral("clicked"));
    ASSERT_TRUE(test::spinUntil([&] { return runs == 1; }, 5s));
    served.host->send(shown[2].children.first().id, QStringLiteral("clicked"));
    ASSERT_TRUE(test::spinUntil([&] { return runs == 2; }, 5s));

    EXPECT_EQ(served.host->aboutToShow(shown[2].id), false);
    EXPECT_EQ(served.host->aboutToShow(0), false) << "nothing changed with the opening";
    served.host->send(0, QStringLiteral("opened"));
    ASSERT_TRUE(served.host->settle());
    EXPECT_EQ(openings, 2);
    EXPECT_EQ(served.host->aboutToShow(12345), std::nullopt) << "an id the menu never had is an error";
}

// The menus of a menu and of each of its submenus, by id, each as the labels of its entries.
void menusOf(const ExportedMenuNode& node, QHash<int, QStringList>& menus) {
    if (node.children.isEmpty())
        return;
    QStringList& labels = menus[node.id];
    for (const ExportedMenuNode& child : node.children) {
        labels << labelOf(child);
        menusOf(child, menus);
    }
}

void parentsOf(const ExportedMenuNode& node, QHash<int, QSet<int>>& parents) {
    for (const ExportedMenuNode& child : node.children) {
        parents[child.id].insert(node.id);
        parentsOf(child, parents);
    }
}

// Hosts keep what they were told of an id until told it went: an id belongs to one entry under one parent for its
// whole life. When a submenu's entry comes back under a new id (a host would have to move it), the entries under it
// come back under new ids too, and a host that reads one level at a time opens it with its own entries.
TEST(ExportedMenu, AnIdStaysUnderOneParentAcrossChanges) {
    const struct {
        const char* change;
        QStringList from;
        QStringList to;
    } cases[] = {
        {"two submenus swap", {"p+a+b", "q+c"}, {"q+c", "p+a+b"}},
        {"a submenu goes to the top", {"a", "b", "p+c+d"}, {"p+c+d", "a", "b"}},
        {"a submenu inside a submenu swaps with its neighbour", {"p+z+x/y"}, {"p+x/y+z"}},
        {"an entry goes into a submenu and a submenu's entry comes out", {"a", "p+b"}, {"b", "p+a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Served served;
        served.menu.setEntries(entriesOf(c.from));
        served.shown();
        const std::unique_ptr<test::ImportingMenuHost> importer = served.importer();
        QHash<int, QSet<int>> parents;
        parentsOf(*served.host->fetch(), parents);

        served.menu.setEntries(entriesOf(c.to));
        served.shown();
        const std::optional<ExportedMenuNode> after = served.host->fetch();
        ASSERT_TRUE(after);
        parentsOf(*after, parents);
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            EXPECT_EQ(it->size(), 1) << "id " << it.key() << " under " << it->size() << " parents";

        ASSERT_TRUE(importer->settle());
        QHash<int, QStringList> menus;
        menusOf(*after, menus);
        for (auto it = menus.cbegin(); it != menus.cend(); ++it) {
            if (it.key() == 0)
                continue;
            const std::optional<QList<int>> placed = importer->open(it.key());
            ASSERT_TRUE(placed) << it->join(' ').toStdString();
            EXPECT_EQ(placed->size(), it->size()) << it->join(' ').toStdString();
        }
    }
}

// KDE Plasma reads the top level one level deep and a submenu's entries when told they changed or as it opens,
// placing it on the screen at once: a submenu it had not read opens at the size of an empty one and grows off the
// screen. Told after each read of the submenus it has not read as they are, it opens every one with its entries,
// however the menu changed before.
TEST(ExportedMenu, AHostThatReadsALevelAtATimeOpensEverySubmenuWithItsEntries) {
    Served served;
    served.menu.setEntries(entriesOf({"a", "p+b+c+d", "q+e"}));
    const std::unique_ptr<test::ImportingMenuHost> importer = served.importer();
    const struct {
        const char* change;
        QStringList to;
    } changes[] = {
        {"as first read", {"a", "p+b+c+d", "q+e"}},
        {"a new submenu", {"a", "p+b+c+d", "q+e", "r+f+g"}},
        {"two submenus change at once", {"a", "p+b+c+d+h", "q+e+i", "r+f+g"}},
        {"with the top level", {"p+b+c+d+h", "new", "q+e+i+j", "r+f+g"}},
        {"a submenu inside a submenu", {"p+b+c/x/y+d+h", "new", "q+e+i+j", "r+f+g"}},
        {"inside it again", {"p+b+c/x/y/z+d+h", "new", "q+e+i+j", "r+f+g"}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        served.menu.setEntries(entriesOf(change.to));
        ASSERT_TRUE(importer->settle());
        const std::optional<ExportedMenuNode> fresh = served.host->fetch();
        ASSERT_TRUE(fresh);
        QHash<int, QStringList> menus;
        menusOf(*fresh, menus);
        // The host opens the top level, then each submenu as a user points at it.
        for (const int id : {0}) {
            const std::optional<QList<int>> placed = importer->open(id);
            ASSERT_TRUE(placed);
            EXPECT_EQ(placed->size(), menus.value(id).size());
        }
        for (auto it = menus.cbegin(); it != menus.cend(); ++it) {
            if (it.key() == 0)
                continue;
            const std::optional<QList<int>> placed = importer->open(it.key());
            ASSERT_TRUE(placed) << "no submenu " << it->join(' ').toStdString();
            EXPECT_EQ(placed->size(), it->size())
                << "opened at the size of " << placed->size() << " entries: " << it->join(' ').toStdString();
        }
        ASSERT_TRUE(importer->settle());
        QHash<int, QStringList> imported;
        menusOf(importer->copy(), imported);
        EXPECT_EQ(imported, menus);
        importer->closeAll();
    }
}

// A host that asks before it shows the menu (KDE Plasma's) reads it again when the answer says its copy is out of
// date, and then takes the next change of that menu it is told of for the one the answer announced. Whatever the
// opening changed, the host places the menu as it is, and a change after the opening reaches it once it closed.
TEST(ExportedMenu, AHostThatAsksBeforeOpeningTakesEveryChangeAfterIt) {
    const struct {
        const char* opening;
        QStringList to; // empty: the opening changes nothing
        QString text;   // the text the opening gives "a", when not empty
    } cases[] = {
        {"the opening changes nothing", {}, {}},
        {"the opening changes a text", {}, "a, a minute on"},
        {"the opening adds an entry", {"a", "new", "p+b"}, {}},
        {"the opening fills a submenu", {"a", "p+b+c"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening);
        Served served;
        served.menu.setEntries(entriesOf({"a", "p+b"}));
        const std::unique_ptr<test::ImportingMenuHost> importer = served.importer();
        QStringList now = c.to.isEmpty() ? QStringList{"a", "p+b"} : c.to;
        served.menu.setOpening([&] {
            std::vector<ExportedMenuEntry> entries = entriesOf(now);
            if (!c.text.isEmpty())
                entries.front().text = c.text;
            served.menu.setEntries(entries);
        });
        const std::optional<QList<int>> placed = importer->open(0);
        ASSERT_TRUE(placed);
        std::optional<ExportedMenuNode> fresh = served.host->fetch();
        ASSERT_TRUE(fresh);
        EXPECT_EQ(placed->size(), fresh->children.size()) << "placed as it is";

        // Once it closed, the page comes in with one more entry, then a later frame with another.
        served.menu.setOpening({});
        importer->closeAll();
        for (const char* later : {"later", "last"}) {
            now << QString::fromLatin1(later);
            served.menu.setEntries(entriesOf(now));
            ASSERT_TRUE(importer->settle());
            fresh = served.host->fetch();
            ASSERT_TRUE(fresh);
            QHash<int, QStringList> menus;
            menusOf(*fresh, menus);
            QHash<int, QStringList> imported;
            menusOf(importer->copy(), imported);
            EXPECT_EQ(imported.value(0), menus.value(0)) << later;
        }
    }
}

QStringList labelsOf(const QList<int>& ids, const ExportedMenuNode& menu) {
    QStringList labels;
    for (const int id : ids)
        for (const ExportedMenuNode& node : menu.children)
            if (node.id == id)
                labels << labelOf(node);
    return labels;
}

const ExportedMenuNode* childLabelled(const ExportedMenuNode& menu, const QString& label) {
    for (const ExportedMenuNode& node : menu.children)
        if (labelOf(node) == label)
            return &node;
    return nullptr;
}

// KDE Plasma grows a menu it shows in place when its entries come, off the screen: while a host shows a menu (from
// its "opened" to its "closed"), the entries of that menu stay where they are and what they say changes at once;
// those that come, go or move wait until it closes. A menu nobody shows follows at once, so that it opens as it is.
TEST(ExportedMenu, AMenuAHostShowsKeepsItsEntriesTillItClosesAndTheirTextsFollowAtOnce) {
    Served served;
    served.menu.setEntries(entriesOf({"a", "p+b", "q+c"}));
    const std::unique_ptr<test::ImportingMenuHost> importer = served.importer();
    const std::optional<QList<int>> placed = importer->open(0);
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->size(), 3);

    // Sessions begin waiting at the top, a text changes, a closed submenu gains an entry.
    std::vector<ExportedMenuEntry> grown = entriesOf({"waiting", "new", "a", "p+b+d", "q+c"});
    grown[2].text = QStringLiteral("a, a minute on");
    served.menu.setEntries(grown);
    ASSERT_TRUE(importer->settle());
    ExportedMenuNode shown = importer->copy();
    QList<int> ids;
    for (const ExportedMenuNode& node : shown.children)
        ids << node.id;
    EXPECT_EQ(ids, *placed) << "the open menu kept its entries";
    EXPECT_EQ(labelsOf(*placed, shown), (QStringList{"a, a minute on", "p", "q"}));
    // The host that keeps a copy without showing it has the same, which is what a fresh read gives.
    EXPECT_EQ(served.shown().size(), 3);
    const std::optional<QList<int>> p = importer->open(childLabelled(shown, "p")->id);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->size(), 2) << "a submenu nobody showed followed at once";
    ASSERT_TRUE(importer->settle());

    // With the submenu open, it keeps its entries too.
    served.menu.setEntries(entriesOf({"waiting", "new", "a", "p+d+e", "q+c"}));
    ASSERT_TRUE(importer->settle());
    const ExportedMenuNode held = importer->copy();
    const ExportedMenuNode* open = childLabelled(held, "p");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->children.size(), 2);
    EXPECT_EQ(labelOf(open->children.first()), "b") << "an entry that went stays while its menu shows";

    importer->closeAll();
    ASSERT_TRUE(importer->settle());
    QHash<int, QStringList> imported;
    menusOf(importer->copy(), imported);
    QHash<int, QStringList> menus;
    menusOf(*served.host->fetch(), menus);
    EXPECT_EQ(imported, menus);
    EXPECT_EQ(imported.value(0), (QStringList{"waiting", "new", "a", "p", "q"}));
    const std::optional<QList<int>> reopened = importer->open(0);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->size(), 5) << "the next opening shows the menu as it is";
}

// A host that answers the LayoutUpdated of a submenu by reading the top level one level deep, not the submenu, is
// still told once of each submenu it has not read, and once more only when that submenu changes: it does not read
// again and again.
TEST(ExportedMenu, AHostThatReadsTheTopLevelWhenToldOfASubmenuIsToldOnceOfEachChange) {
    Served served;
    served.menu.setEntries(entriesOf({"a", "p+b", "q+c+d", "r+e"}));
    test::ImportingMenuHost host(served.bus.connect(), served.service, kPath,
                                 test::ImportingMenuHost::Told::readsTheTopLevel);
    ASSERT_TRUE(host.start()) << "still reading after " << host.reads() << " reads";
    EXPECT_EQ(host.layoutsHeard(), 3) << "once of each submenu";
    const int reads = host.reads();
    EXPECT_LE(reads, 4);

    // One submenu changes: every host hears of it once.
    served.menu.setEntries(entriesOf({"a", "p+b", "q+c+d+f", "r+e"}));
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(host.layoutsHeard(), 4);
    EXPECT_EQ(host.reads(), reads + 1);
    // A change of the top level: it reads it, and is told once of the submenu that came with it.
    served.menu.setEntries(entriesOf({"a", "p+b", "q+c+d+f", "r+e", "s+g"}));
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(host.layoutsHeard(), 6);
    EXPECT_EQ(host.reads(), reads + 3);
}

// Callers come and go on a bus: a host that reads the menu and leaves at once, as `dbus-send` does. What the menu
// keeps for each (what it read, what it shows) goes when it leaves, and only then: a host that stays keeps what it
// showed however many came, a menu a host showed follows once the host leaves, and a caller whose program cannot be
// told is said once in the log, not once each.
TEST(ExportedMenu, WhatTheMenuKeepsForACallerGoesWhenItLeavesTheBus) {
    QStringList logged;
    SystemLog::setSink([&](const QString& line) { logged << line; });
    const auto restore = qScopeGuard([] { SystemLog::setSink({}); });
    Served served;
    served.menu.setEntries(entriesOf({"a", "p+b"}));
    const std::unique_ptr<test::ImportingMenuHost> importer = served.importer();
    ASSERT_TRUE(importer->open(0));
    ASSERT_TRUE(importer->settle());

    for (int i = 0; i < 24; ++i) {
        QProcess caller;
        caller.start(QStringLiteral("dbus-send"),
                     {QStringLiteral("--bus=") + served.bus.address(), QStringLiteral("--dest=") + served.service,
                      QStringLiteral("--type=method_call"), kPath, QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                      QStringLiteral("int32:0"), QStringLiteral("int32:-1"), QStringLiteral("array:string:")});
        ASSERT_TRUE(test::spinUntil([&] { return caller.state() == QProcess::NotRunning; }, 10s));
        EXPECT_EQ(caller.exitCode(), 0) << caller.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(test::spinUntil([&] { return served.menu.callers() == 2; }, 10s))
        << served.menu.callers() << " callers kept";
    EXPECT_LE(logged.filter(QStringLiteral("unknown")).size(), 1) << logged.join('\n').toStdString();

    // The host that stays still shows its menu as it placed it.
    served.menu.setEntries(entriesOf({"new", "a", "p+b"}));
    ASSERT_TRUE(importer->settle());
    EXPECT_EQ(importer->copy().children.size(), 2);
    importer->closeAll();
    ASSERT_TRUE(importer->settle());
    EXPECT_EQ(importer->copy().children.size(), 3);

    // A host that leaves while it shows the menu leaves it to follow.
    std::optional<QDBusConnection> leaving = served.bus.connect();
    const QString name = leaving->name();
    QDBusMessage opened = QDBusMessage::createMethodCall(served.service, kPath, QStringLiteral("com.canonical.dbusmenu"),
                                                         QStringLiteral("Event"));
    opened << 0 << QStringLiteral("opened") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    // The menu answers on this thread's event loop.
    QDBusPendingCall said = leaving->asyncCall(opened);
    ASSERT_TRUE(test::spinUntil([&] { return said.isFinished(); }, 10s));
    ASSERT_FALSE(said.isError());
    served.menu.setEntries(entriesOf({"new", "a", "p+b", "last"}));
    ASSERT_TRUE(importer->settle());
    EXPECT_EQ(importer->copy().children.size(), 3);
    said = QDBusPendingCall::fromError(QDBusError());
    leaving.reset();
    QDBusConnection::disconnectFromBus(name);
    EXPECT_TRUE(test::spinUntil([&] { return importer->settle() && importer->copy().children.size() == 4; }, 10s));
    EXPECT_EQ(served.menu.callers(), 2);
}

} // namespace
} // namespace ombrix
