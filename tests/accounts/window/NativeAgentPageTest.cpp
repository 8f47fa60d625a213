#include "accounts/window/ui/NativeAgentPage.h"

#include "WindowPages.h"
#include "accounts/service/AccountsStoreRig.h"
#include "accounts/window/ui/NativeAccountRow.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include "WindowTestPrinters.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;
using test::StoreRig;
using test::kAt;
using test::settle;


// The fixture page with `count` accounts of the kind "claude", each its own name (ending in `suffix`), all offered;
// `first`, when given, is listed before them.
AccountsPageState pageWith(int count, const QString& first = {}, const QString& suffix = {}) {
    return fixturePage([count, first, suffix](AccountsPageState& p) {
        p.locale = QStringLiteral("en_US");
        p.view.at = kAt;
        const AccountView model = *p.view.account(QStringLiteral("claude-work"));
        QList<AccountView> rows;
        QList<QString> ids;
        for (int i = 0; i < count; ++i) {
            AccountView row = model;
            row.id = QStringLiteral("claude-%1").arg(i);
            row.name = QStringLiteral("Account %1").arg(i) + suffix;
            row.current = i == 0;
            rows << row;
            ids << row.id;
        }
        if (!first.isEmpty()) {
            AccountView row = model;
            row.id = first;
            row.name = first;
            row.current = false;
            rows.prepend(row);
            ids.prepend(row.id);
        }
        p.view.rows = rows;
        (*p.view.offerByKind)[QStringLiteral("claude")].accountIds = ids;
        (*p.view.offerByKind)[QStringLiteral("claude")].total = count;
    });
}

struct AgentRig {
    StoreRig rig;
    std::unique_ptr<NativeAccountsRoot> root;

    // `keyboard`: shown as a window that takes the keyboard, for Tab.
    explicit AgentRig(int accounts, int height = 720, bool keyboard = false) {
        rig.attachWith(pageWith(accounts));
        root = std::make_unique<NativeAccountsRoot>(rig.store.get());
        root->setClock([] { return kAt + 60'000; });
        KitEnvironment::setReduceMotion(root.get(), true);
        root->setAttribute(Qt::WA_DontShowOnScreen, !keyboard);
        root->resize(NativeAccountsRoot::kWidth, height);
        root->show();
        rig.store->showDesignRoute(AccountsRoute::agent(QStringLiteral("claude")));
        settle();
        if (keyboard) {
            root->activateWindow();
            EXPECT_TRUE(test::spinUntil([&] { return root->isActiveWindow(); }, std::chrono::seconds(5)));
        }
    }
    NativeAgentPage* page() const { return dynamic_cast<NativeAgentPage*>(root->page()); }
    QScrollBar* scrollBar() const { return root->scrollArea()->verticalScrollBar(); }
    // Where the row of account `i` sits in the scrolled column, if it is built.
    std::optional<QRect> rowIn(int i) const {
        NativeAccountRow* row = page()->accountRow(QStringLiteral("claude-%1").arg(i));
        if (!row)
            return std::nullopt;
        return QRect(row->mapTo(root->column(), QPoint(0, 0)), row->size());
    }
    // The account whose row holds the focus, else -1.
    int focusedAccount() const {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto* row = qobject_cast<NativeAccountRow*>(w)) {
                const QString id = row->reading().id;
                return id.startsWith(u"claude-") ? id.mid(7).toInt() : -1;
            }
        return -1;
    }
    // Whether the focused control lies whole in the scrolled window's sight.
    bool focusInSight() const {
        QWidget* focused = QApplication::focusWidget();
        QWidget* viewport = root->scrollArea()->viewport();
        const QRect at(focused->mapTo(viewport, QPoint(0, 0)), focused->size());
        return viewport->rect().contains(at);
    }
};

void pressAndSettle(int key) {
    QKeyEvent down(QEvent::KeyPress, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &down);
    settle();
}

TEST(NativeAgentPage, AShortListBuildsEveryRow) {
    AgentRig r(12);
    ASSERT_TRUE(r.page());
    EXPECT_EQ(r.page()->builtAccounts(), 12);
    EXPECT_TRUE(r.rowIn(11));
}

TEST(NativeAgentPage, ALongListBuildsItsRowsAsScrollingReachesThemAndKeepsItsHeight) {
    AgentRig r(200);
    ASSERT_TRUE(r.page());
    const qsizetype first = r.page()->builtAccounts();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 60) << "a window never shows that many rows at once";
    const double height = r.root->contentHeight();
    const int range = r.scrollBar()->maximum();
    ASSERT_GT(range, 0);

    // Every row sits one pitch below the one before, built early or late; the column's height never moves.
    const std::optional<QRect> row0 = r.rowIn(0);
    const std::optional<QRect> row1 = r.rowIn(1);
    ASSERT_TRUE(row0 && row1);
    const int pitch = row1->top() - row0->top();
    EXPECT_EQ(row1->height(), r.page()->accountRow(QStringLiteral("claude-1"))->sizeHint().height())
        << "a row is as tall as its lines ask, however long the list";
    for (int offset = 0; offset <= range; offset += r.root->scrollArea()->viewport()->height() / 2) {
        r.scrollBar()->setValue(offset);
        settle();
        EXPECT_EQ(r.root->contentHeight(), height) << "scrolled to " << offset;
        EXPECT_EQ(r.scrollBar()->maximum(), range) << "scrolled to " << offset;
    }
    r.scrollBar()->setValue(range);
    settle();
    EXPECT_EQ(r.page()->builtAccounts(), 200);
    const std::optional<QRect> last = r.rowIn(199);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->top(), row0->top() + 199 * pitch);
    EXPECT_EQ(last->height(), row1->height());
    EXPECT_EQ(r.page()->accountRow(QStringLiteral("claude-199"))->reading().name, QStringLiteral("Account 199"));
    // The last row ends where the column's content does, as with every row built from the start.
    EXPECT_TRUE(r.root->column()->rect().contains(*last));

    // A new page state updates the built rows in place and builds nothing it need not.
    r.rig.store->setState(pageWith(150));
    settle();
    EXPECT_EQ(r.page()->builtAccounts(), 150);
    EXPECT_FALSE(r.page()->accountRow(QStringLiteral("claude-150")));
}

TEST(NativeAgentPage, AWindowDrawnTallerThanTheScreenBuildsTheRowsItShows) {
    // The design tools draw the window off screen, at heights the screen may not have.
    const int screen = QApplication::primaryScreen()->availableGeometry().height();
    AgentRig r(200, 720);
    r.root->resize(NativeAccountsRoot::kWidth, screen + 900);
    settle();
    const QRect shown = r.root->scrollArea()->viewport()->rect();
    for (int i = 0; i < 200; ++i) {
        const std::optional<QRect> row = r.rowIn(i);
        if (!row)
            break;
        if (row->bottom() < shown.bottom())
            continue;
        SUCCEED();
        return;
    }
    FAIL() << "the rows end before the window does";
}

// Counts the rows of pixels of a widget that are painted.
struct PaintedRows : QObject {
    explicit PaintedRows(QWidget* watched) { watched->installEventFilter(this); }
    int tallest = 0; // the tallest part painted at once
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (const QRect& part : static_cast<QPaintEvent*>(event)->region())
                tallest = std::max(tallest, part.height());
        return false;
    }
};

// One notch of the mouse wheel over the scrolled column, down or up.
void wheel(const AgentRig& r, bool down) {
    QWidget* viewport = r.root->scrollArea()->viewport();
    const QPointF inside(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent notch(inside, viewport->mapToGlobal(inside), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &notch);
    settle();
}

// What the window shows on screen, beside the same window drawn afresh.
void expectShownAsDrawnAfresh(const AgentRig& r, const char* when) {
    const QImage shown = r.root->windowHandle()->screen()->grabWindow(r.root->winId()).toImage().convertToFormat(
        QImage::Format_ARGB32);
    const QImage fresh = r.root->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), fresh.size()) << when;
    EXPECT_TRUE(shown == fresh) << when << ": the scrolled window shows other pixels than the window drawn afresh";
}

// A wheel step shifts what the window shows and paints only the strip it uncovers, building rows out of sight: what
// it shows is what the window drawn afresh shows, down the list, back up, and after a page update while scrolled,
// every row the one of its account.
TEST(NativeAgentPage, AWheelStepPaintsOnlyWhatItUncoversAndShowsWhatAFreshPageWould) {
    AgentRig r(200, 720, true);
    ASSERT_TRUE(r.page());
    settle(); // the repaint the window's activation asked for
    PaintedRows painted(r.root->column());
    const auto checkRows = [&](const QString& suffix) {
        for (int i = 0; i < r.page()->builtAccounts(); ++i) {
            NativeAccountRow* row = r.page()->accountRow(QStringLiteral("claude-%1").arg(i));
            ASSERT_TRUE(row) << i;
            ASSERT_EQ(row->reading().name, QStringLiteral("Account %1").arg(i) + suffix);
            ASSERT_EQ(r.rowIn(i)->top(), r.rowIn(0)->top() + i * (r.rowIn(1)->top() - r.rowIn(0)->top())) << i;
        }
    };
    int steps = 0;
    while (r.scrollBar()->value() < r.scrollBar()->maximum() && steps < 400) {
        const int from = r.scrollBar()->value();
        painted.tallest = 0;
        wheel(r, true);
        ++steps;
        const int moved = r.scrollBar()->value() - from;
        ASSERT_GT(moved, 0);
        EXPECT_LE(painted.tallest, moved) << "step " << steps << " painted more than it uncovered";
        if (steps % 25 == 1)
            expectShownAsDrawnAfresh(r, "scrolling down");
    }
    EXPECT_EQ(r.page()->builtAccounts(), 200);
    checkRows({});
    expectShownAsDrawnAfresh(r, "at the end");

    for (int i = 0; i < steps / 2; ++i)
        wheel(r, false);
    expectShownAsDrawnAfresh(r, "scrolled back up");

    // A new page state while scrolled half way: the rows take the new readings where they stand.
    r.rig.store->setState(pageWith(200, {}, QStringLiteral(" renamed")));
    settle();
    checkRows(QStringLiteral(" renamed"));
    expectShownAsDrawnAfresh(r, "after a page update while scrolled");
    wheel(r, false);
    expectShownAsDrawnAfresh(r, "a step up after the update");
}

// Tab walks the accounts in the order they are shown, building the rows it reaches and scrolling each into sight;
// Shift+Tab walks back. A short list and a long one.
TEST(NativeAgentPage, TabWalksTheAccountsInOrderBuildingAndShowingTheRowsItReaches) {
    for (const int count : {12, 200}) {
        SCOPED_TRACE(count);
        AgentRig r(count, 720, true);
        ASSERT_TRUE(r.page());
        const qsizetype screenful = r.page()->builtAccounts();
        r.page()->accountRow(QStringLiteral("claude-0"))->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_EQ(r.focusedAccount(), 0);
        for (int i = 1; i < count; ++i) {
            pressAndSettle(Qt::Key_Tab);
            ASSERT_EQ(r.focusedAccount(), i) << "the Tab after account " << i - 1;
            ASSERT_TRUE(r.focusInSight()) << "account " << i;
            ASSERT_TRUE(NativeFocusRing::of(QApplication::focusWidget())->lit()) << "account " << i;
            // Built as reached, a screenful at a time, not the whole list at the first step.
            ASSERT_LE(r.page()->builtAccounts(), std::min<qsizetype>(count, i + 1 + 3 * screenful)) << i;
        }
        // Past the last account the focus leaves the list; Shift+Tab brings it back there, then up, in order.
        pressAndSettle(Qt::Key_Tab);
        EXPECT_EQ(r.focusedAccount(), -1);
        for (int i = count - 1; i >= count - 5; --i) {
            pressAndSettle(Qt::Key_Backtab);
            ASSERT_EQ(r.focusedAccount(), i);
            ASSERT_TRUE(r.focusInSight()) << "account " << i;
        }
    }
}

// Shift+Tab from the controls below and above a long list that is not built yet lands on its last account, and
// every control that Tab reaches on the way round the window shows its ring: the scrolling column takes none.
TEST(NativeAgentPage, ShiftTabFromTheEndReachesTheLastAccountAndEveryStopShowsItsRing) {
    AgentRig r(200, 720, true);
    ASSERT_TRUE(r.page());
    ASSERT_LT(r.page()->builtAccounts(), 200);
    r.root->refreshButton()->setFocus(Qt::TabFocusReason);
    settle();
    int landed = -1;
    for (int step = 0; step < 10 && landed < 0; ++step) {
        pressAndSettle(Qt::Key_Backtab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        ASSERT_NE(focused, r.root->scrollArea());
        landed = r.focusedAccount();
    }
    EXPECT_EQ(landed, 199) << "Shift+Tab comes into the list at its last account";
    EXPECT_TRUE(r.focusInSight());

    // Round the whole window: each stop rings, none is the scroll area, and the accounts come once each, in order.
    int previous = -1;
    for (int step = 0; step < 260 && previous < 199; ++step) {
        pressAndSettle(Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        const NativeFocusRing* ring = NativeFocusRing::of(focused);
        ASSERT_TRUE(ring && ring->lit()) << "a stop without a ring: " << focused->metaObject()->className();
        const int account = r.focusedAccount();
        if (account >= 0) {
            ASSERT_EQ(account, previous + 1);
            previous = account;
        }
    }
    EXPECT_EQ(previous, 199);
}

// The keys that scroll reach the column from a focused row; Tab no longer stops on the column itself.
TEST(NativeAgentPage, PageDownScrollsFromAFocusedRow) {
    AgentRig r(200, 720, true);
    r.page()->accountRow(QStringLiteral("claude-0"))->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_EQ(r.scrollBar()->value(), 0);
    pressAndSettle(Qt::Key_PageDown);
    EXPECT_GT(r.scrollBar()->value(), 0);
    EXPECT_EQ(r.focusedAccount(), 0) << "the focus stays where it was";
}

// A row that a reload adds above the others takes its place in the Tab order above them, on a short list too.
TEST(NativeAgentPage, ARowAddedAtTheTopByAReloadIsFirstInTheTabOrder) {
    AgentRig r(12, 720, true);
    r.rig.store->setState(pageWith(12, QStringLiteral("claude-new")));
    settle();
    ASSERT_TRUE(r.page()->accountRow(QStringLiteral("claude-new")));
    r.page()->accountRow(QStringLiteral("claude-new"))->setFocus(Qt::TabFocusReason);
    settle();
    for (int i = 0; i < 12; ++i) {
        pressAndSettle(Qt::Key_Tab);
        ASSERT_EQ(r.focusedAccount(), i) << "the Tab after the new row, step " << i;
    }
    for (int i = 10; i >= 0; --i) {
        pressAndSettle(Qt::Key_Backtab);
        ASSERT_EQ(r.focusedAccount(), i);
    }
    pressAndSettle(Qt::Key_Backtab);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget(), r.page()->accountRow(QStringLiteral("claude-new")));
}

// Assistive technologies see one list of every account, the rows not built yet named as their rows will be.
TEST(NativeAgentPage, TheAccessibleTreeHoldsTheWholeList) {
    AgentRig r(200);
    ASSERT_LT(r.page()->builtAccounts(), 200);
    // Found from the window down, as a screen reader walks it.
    std::function<QAccessibleInterface*(QAccessibleInterface*)> findList = [&](QAccessibleInterface* at) {
        if (!at)
            return static_cast<QAccessibleInterface*>(nullptr);
        if (at->role() == QAccessible::List)
            return at;
        for (int i = 0; i < at->childCount(); ++i)
            if (QAccessibleInterface* found = findList(at->child(i)))
                return found;
        return static_cast<QAccessibleInterface*>(nullptr);
    };
    QAccessibleInterface* list = findList(QAccessible::queryAccessibleInterface(r.root.get()));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->childCount(), 200);
    QAccessibleInterface* first = list->child(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->object(), r.page()->accountRow(QStringLiteral("claude-0")));
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Account 0"));
    EXPECT_EQ(list->indexOfChild(first), 0);
    QAccessibleInterface* later = list->child(150);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->object(), nullptr) << "not built";
    EXPECT_EQ(later->text(QAccessible::Name), QStringLiteral("Account 150"));
    EXPECT_FALSE(later->text(QAccessible::Description).isEmpty()) << "the reading help, as the row's tooltip";
    EXPECT_EQ(later->parent(), list);
    EXPECT_EQ(list->indexOfChild(later), 150);
    EXPECT_TRUE(later->state().offscreen);

    // Built once scrolled to, the item is the row itself, at the same place.
    r.scrollBar()->setValue(r.scrollBar()->maximum());
    settle();
    QAccessibleInterface* built = list->child(150);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->object(), r.page()->accountRow(QStringLiteral("claude-150")));
    EXPECT_EQ(built->parent(), list);
    EXPECT_EQ(list->indexOfChild(built), 150);

    // A shorter list says so.
    r.rig.store->setState(pageWith(30));
    settle();
    EXPECT_EQ(list->childCount(), 30);
}

} // namespace
} // namespace ombrix
