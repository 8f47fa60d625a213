#include "accounts/window/ui/NativeAgentPage.h"

#include "WindowPages.h"
#include "accounts/service/AccountsStoreRig.h"
#include "accounts/window/ui/NativeAccountRow.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "design/ui/KitEnvironment.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "WindowTestPrinters.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;
using test::StoreRig;
using test::kAt;
using test::settle;


// The fixture page with `count` accounts of the kind "claude", each its own name, all offered.
AccountsPageState pageWith(int count) {
    return fixturePage([count](AccountsPageState& p) {
        p.locale = QStringLiteral("en_US");
        p.view.at = kAt;
        const AccountView model = *p.view.account(QStringLiteral("claude-work"));
        QList<AccountView> rows;
        QList<QString> ids;
        for (int i = 0; i < count; ++i) {
            AccountView row = model;
            row.id = QStringLiteral("claude-%1").arg(i);
            row.name = QStringLiteral("Account %1").arg(i);
            row.current = i == 0;
            rows << row;
            ids << row.id;
        }
        p.view.rows = rows;
        (*p.view.offerByKind)[QStringLiteral("claude")].accountIds = ids;
        (*p.view.offerByKind)[QStringLiteral("claude")].total = count;
    });
}

struct AgentRig {
    StoreRig rig;
    std::unique_ptr<NativeAccountsRoot> root;

    explicit AgentRig(int accounts, int height = 720) {
        rig.attachWith(pageWith(accounts));
        root = std::make_unique<NativeAccountsRoot>(rig.store.get());
        root->setClock([] { return kAt + 60'000; });
        KitEnvironment::setReduceMotion(root.get(), true);
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->resize(NativeAccountsRoot::kWidth, height);
        root->show();
        rig.store->showDesignRoute(AccountsRoute::agent(QStringLiteral("claude")));
        settle();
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
};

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

} // namespace
} // namespace ombrix
