#include "platform/ExportedMenu.h"

#include "support/CachingMenuHost.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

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

// A menu on a bus of its own, read by a host that keeps a copy of it.
struct Served {
    test::PrivateBus bus;
    ExportedMenu menu;
    std::unique_ptr<test::CachingMenuHost> host;

    Served() {
        QDBusConnection item = bus.connect();
        EXPECT_TRUE(menu.serve(item, kPath));
        host = std::make_unique<test::CachingMenuHost>(bus.connect(), item.baseService(), kPath);
        EXPECT_TRUE(host->start());
    }

    // The entries as the host holds them once it has taken every change, which must be what a fresh read gives.
    QList<ExportedMenuNode> shown() {
        EXPECT_TRUE(host->settle());
        const std::optional<ExportedMenuNode> fresh = host->fetch();
        EXPECT_TRUE(fresh);
        const ExportedMenuNode copy = host->copy();
        if (fresh)
            EXPECT_EQ(copy, *fresh);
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
    const auto entries = [](const QStringList& labels) {
        std::vector<ExportedMenuEntry> made;
        for (const QString& label : labels) {
            const QStringList parts = label.split(QLatin1Char('+'));
            made.push_back(entry(parts.first()));
            for (const QString& inner : parts.mid(1))
                made.back().submenu.push_back(entry(inner));
        }
        return made;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Served served;
        served.menu.setEntries(entries(c.from));
        served.shown();
        served.menu.setEntries(entries(c.to));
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

} // namespace
} // namespace ombrix
