#include "tower/TowerMenuRig.h"

#include "support/TestSupport.h"
#include "tower/TowerMenuExport.h"
#include "tower/ui/TowerMenuExportView.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::menuNow;
using test::MenuRig;
using test::towerAgent;
using test::towerOf;
using test::waitingOf;
using test::waitingSession;

// A page with accounts (one of them current), a tower frame, and waiting sessions past the submenu.
void fill(MenuRig& menu) {
    menu.rig.store->setState(MenuRig::english([](AccountsPageState& page) { page.view.at = menuNow() - 60'000; }));
    menu.waiting =
        waitingOf({waitingSession("atlas", "permission", "t1", 11), waitingSession("notes", "question", "t2"),
                   waitingSession("docs", "done", "t3"), waitingSession("web", "error", std::nullopt, 14)});
    menu.tower = towerOf("calm", {towerAgent("claude", "calm", 1), towerAgent("codex", "calm", 1)});
}

QAction* exportedTitled(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == TowerMenuExportView::exported(text))
            return action;
    return nullptr;
}

// Each entry of the tower menu becomes one plain entry in its place: plain entries keep their title, state, key and
// submenu; rows read as their line of text; headers name their section without acting; switches and the current
// account carry a check mark.
TEST(TowerMenuExport, EveryEntryInItsPlaceAsPlainText) {
    MenuRig menu(true);
    fill(menu);
    const std::vector<TowerMenuItem>& items = menu.build();
    const std::vector<TowerMenuExport::Entry> entries = TowerMenuExport::entries(items);
    ASSERT_EQ(entries.size(), items.size());

    int checkedAccounts = 0;
    bool sawSwitch = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TowerMenuItem& item = items[i];
        const TowerMenuExport::Entry& entry = entries[i];
        SCOPED_TRACE(item.title.toStdString());
        EXPECT_EQ(entry.separator, item.type == TowerMenuItem::Type::separator);
        switch (item.type) {
        case TowerMenuItem::Type::separator:
            break;
        case TowerMenuItem::Type::plain:
            EXPECT_EQ(entry.text, item.title);
            EXPECT_EQ(entry.enabled, item.enabled);
            EXPECT_EQ(entry.key, item.key);
            EXPECT_EQ(entry.submenu.size(), item.submenu ? item.submenu->size() : 0u);
            EXPECT_FALSE(entry.checked);
            break;
        case TowerMenuItem::Type::row: {
            const MenuRowContent& content = item.row->content();
            EXPECT_EQ(entry.text, content.detail ? content.title + " · " + *content.detail : content.title);
            if (content.header) {
                EXPECT_FALSE(entry.enabled);
                EXPECT_FALSE(entry.action);
            }
            if (item.toggles) {
                sawSwitch = true;
                EXPECT_EQ(entry.checked, content.checked);
            } else if (content.checked) {
                ++checkedAccounts;
                EXPECT_EQ(entry.checked, true);
            } else {
                EXPECT_FALSE(entry.checked);
            }
            break;
        }
        case TowerMenuItem::Type::update:
            EXPECT_EQ(entry.text, "Check for Updates…");
            EXPECT_TRUE(entry.enabled);
            break;
        }
    }
    EXPECT_TRUE(sawSwitch);
    EXPECT_GT(checkedAccounts, 0) << "the current accounts";
    // The first line is the status line: it informs, it does not act.
    EXPECT_FALSE(entries.front().enabled);
    EXPECT_FALSE(entries.front().action);
    // A row keeps its one line even without a detail, and an empty detail adds nothing.
    MenuRowContent bare;
    bare.title = "Running";
    EXPECT_EQ(TowerMenuExport::line(bare), "Running");
    bare.detail = QString();
    EXPECT_EQ(TowerMenuExport::line(bare), "Running");
}

TEST(TowerMenuExport, TextsReachTheHostAsWritten) {
    const struct {
        QString text;
        QString exported;
    } cases[] = {
        {"Quit Ombrix", "Quit Ombrix"},
        {"ana_b@example.org · 40% left", "ana__b@example.org · 40% left"},
        {"R&D · notes & plans", "&R&D · notes & plans"},
        {"tab\there", "tab here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TowerMenuExportView::exported(c.text), c.exported) << c.text.toStdString();
}

// The plain menu follows the model's builds: the same entries, kept in place when a build changes nothing, each
// running what the tower menu's entry runs.
TEST(TowerMenuExportView, FollowsTheModelAndRunsTheSameActions) {
    MenuRig menu(true);
    fill(menu);
    TowerMenuExportView view(menu.menu.get());
    QMenu* exported = view.menu();
    EXPECT_TRUE(exported->actions().isEmpty()) << "nothing is made before the model builds";
    menu.build();

    const std::vector<TowerMenuExport::Entry> entries = TowerMenuExport::entries(menu.menu->items());
    const QList<QAction*> actions = exported->actions();
    ASSERT_EQ(actions.size(), qsizetype(entries.size()));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const TowerMenuExport::Entry& entry = entries[std::size_t(i)];
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(actions[i]->isSeparator(), entry.separator);
        if (entry.separator)
            continue;
        EXPECT_EQ(actions[i]->text(), TowerMenuExportView::exported(entry.text));
        EXPECT_EQ(actions[i]->isEnabled(), entry.enabled);
        EXPECT_EQ(actions[i]->isCheckable(), entry.checked.has_value());
        EXPECT_EQ(actions[i]->isChecked(), entry.checked.value_or(false));
        EXPECT_EQ(actions[i]->menu() != nullptr, !entry.submenu.empty());
    }
    EXPECT_EQ(exportedTitled(exported, "Quit Ombrix")->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(exportedTitled(exported, "Settings…")->shortcut(), QKeySequence("Ctrl+,"));
    QAction* more = exportedTitled(exported, "2 More");
    ASSERT_TRUE(more && more->menu());
    EXPECT_EQ(more->menu()->actions().size(), 2);

    // The same page again: the very same entries.
    menu.build();
    EXPECT_EQ(exported->actions(), actions);

    // Choices run the entries' actions of the latest build.
    exportedTitled(exported, "Settings…")->trigger();
    ASSERT_EQ(menu.opened.size(), 1);
    EXPECT_EQ(menu.opened.first(), AccountsRoute::preferences());
    more->menu()->actions().last()->trigger();
    EXPECT_EQ(menu.forward, QList<qint32>{14}) << "the waiting session in the submenu is brought forward";
    QAction* sound = exportedTitled(exported, "Sound");
    ASSERT_TRUE(sound && sound->isCheckable());
    const bool soundOn = sound->isChecked();
    sound->trigger();
    EXPECT_EQ(menu.chimes.size(), 1) << "the switch was turned";
    EXPECT_EQ(sound->isChecked(), !soundOn);
    exportedTitled(exported, "Quit Ombrix")->trigger();
    EXPECT_EQ(menu.quits, 1);

    // Fewer waiting sessions: the submenu goes, the entries after it stay in order.
    menu.waiting.sessions.removeLast();
    menu.build();
    EXPECT_FALSE(exportedTitled(exported, "2 More"));
    EXPECT_EQ(exported->actions().size(), qsizetype(menu.menu->items().size()));
    EXPECT_EQ(exported->actions().last()->text(), "Quit Ombrix");

    // The host about to show the menu has the model built anew.
    menu.waiting = WaitingFrame::none;
    emit exported->aboutToShow();
    EXPECT_FALSE(exportedTitled(exported, "Waiting on You"));
    EXPECT_EQ(exported->actions().size(), qsizetype(menu.menu->items().size()));
}

} // namespace
} // namespace ombrix
