/*
 * Pins the panel's height rules and the popover's placement and Escape handling with tables of
 * inputs and expected results. PanelSize::height takes a route, an optional page state, an
 * optional measured height, a notice flag and the limit that PanelSize::limit gives for a screen
 * rectangle. whileFloating bounds a floating popover's growth. PopoverHost::place sets a popover
 * of a given size beside an anchor within a screen's frame and free area.
 */
#include "app/PanelSize.h"
#include "app/ui/PopoverHost.h"
#include "foundation/RecordCodec.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Copies the fixture's first row into every row, changing only its kind and whether it duplicates
// another. The first row is read before the rows are cleared, so the fixture needs at least one
// row.
AccountsPageState pageWithKinds(const QList<std::pair<QString, bool>>& rows) {
    auto state = codec::decode<AccountsPageState>(test::readFixture(QStringLiteral("page-state.json")).toStdString());
    EXPECT_TRUE(state.has_value());
    const AccountView model = state->view.rows.first();
    state->view.rows.clear();
    for (const auto& [kind, duplicate] : rows) {
        AccountView row = model;
        row.kind = kind;
        row.duplicateOf = duplicate ? std::optional<QString>(QStringLiteral("other")) : std::nullopt;
        state->view.rows << row;
    }
    return *state;
}

TEST(PanelSize, HeightsByRouteMeasureNoticeAndScreen) {
    const auto oneKind = pageWithKinds({{"claude", false}, {"claude", false}});
    // The home cases expect 245 both for one kind and for a page of only duplicates, 365 for
    // claude and codex, and 260 with no page at all.
    const auto twoKinds = pageWithKinds({{"claude", false}, {"codex", false}, {"codex", true}});
    const auto duplicates = pageWithKinds({{"claude", true}, {"codex", true}});
    const double roomy = PanelSize::limit(QRectF(0, 0, 1280, 1000));
    const struct {
        const char* why;
        AccountsRoute route;
        std::optional<AccountsPageState> state;
        std::optional<double> measured;
        bool notice;
        double limit;
        double height;
    } cases[] = {
        {"home without a page", AccountsRoute::home(), std::nullopt, std::nullopt, false, roomy, 260},
        {"home, one kind", AccountsRoute::home(), oneKind, std::nullopt, false, roomy, 245},
        {"home, two kinds", AccountsRoute::home(), twoKinds, std::nullopt, false, roomy, 365},
        {"home, only duplicates", AccountsRoute::home(), duplicates, std::nullopt, false, roomy, 245},
        {"measured with a notice", AccountsRoute::home(), oneKind, 500, true, roomy, 638},
        {"the same on a 600-point screen", AccountsRoute::home(), oneKind, 500, true,
         PanelSize::limit(QRectF(0, 0, 800, 600)), 544},
        {"a tiny measure", AccountsRoute::home(), std::nullopt, 50, false, roomy, 180},
        {"preferences on a 200-point screen", AccountsRoute::preferences(), std::nullopt, std::nullopt, false,
         PanelSize::limit(QRectF(0, 0, 800, 200)), 180},
        {"an agent page", AccountsRoute::agent("claude"), oneKind, std::nullopt, false, roomy, 720},
        {"the add page", AccountsRoute::add(), std::nullopt, std::nullopt, false, roomy, 620},
        {"no higher than 720", AccountsRoute::home(), std::nullopt, 900, false, roomy, 720},
        {"no screen known", AccountsRoute::account("a"), std::nullopt, std::nullopt, false,
         PanelSize::limit(std::nullopt), 720},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PanelSize::height(c.route, c.state, c.measured, c.notice, c.limit), c.height) << c.why;
    // Without a screen the limit is 724, yet the account case above comes out at 720 under it.
    // That is the same height that caps a measured 900.
    EXPECT_DOUBLE_EQ(PanelSize::limit(std::nullopt), 724);
}

// A floating popover was centred at a height no shorter than its shortest since it opened, and keeps its top: it
// grows only while its bottom keeps the screen's margin, and shrinks freely.
TEST(PanelSize, AFloatingPopoverGrowsOnlyAsFarAsItsBottomStaysOnTheScreen) {
    // By the first case's rule, the top is where a popover of the shortest height centred on the
    // screen sits, and the bottom stops 28 above the edge. On 1080 that gives a top of (1080 -
    // 260) / 2 = 410, a bottom of 1052 and a height of 642.
    const struct {
        double wanted;
        double shortest;
        double screen;
        double height;
    } cases[] = {
        {720, 260, 720, 462},  // top at 230: the bottom stops 28 above the edge
        {400, 260, 720, 400},  // room enough
        {200, 365, 720, 200},  // shrinking
        {664, 664, 720, 664},  // as tall as the limit allows
        {720, 260, 1080, 642}, // a taller screen leaves room for more
        {500, 600, 500, 500},  // already taller than the room: never made to grow, nor cut under what it had
        {700, 600, 500, 600},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PanelSize::whileFloating(c.wanted, c.shortest, c.screen), c.height)
            << c.wanted << " after " << c.shortest << " on " << c.screen;
}

// Under the icon spanning 600 to 624, the 420 width is centred on 612, giving x 402, and the top
// sits 4 below the anchor's bottom at 24. Near the right edge, x stops at 1280 - 420 = 860. Above
// a panel whose free area ends at 770, a 500-high popover starts at 270, and a 900-high one is cut
// to 770.
TEST(PopoverHost, HangsBesideThePanelInsideTheScreenAndNeverOverTheAnchor) {
    const QRectF frame(0, 0, 1280, 800);
    const PanelSide::Screen topPanel{frame, QRectF(0, 24, 1280, 776)};
    const PanelSide::Screen unreserved{frame, frame};
    const PanelSide::Screen bottomPanel{frame, QRectF(0, 0, 1280, 770)};
    const QSizeF size(420, 500);
    const struct {
        const char* why;
        QRectF anchor;
        PanelSide::Screen screen;
        QSizeF size;
        QRectF placed;
    } cases[] = {
        {"centred under a tray icon", QRectF(600, 0, 24, 24), topPanel, size, QRectF(402, 28, 420, 500)},
        {"kept inside at the right edge", QRectF(1256, 0, 24, 24), topPanel, size, QRectF(860, 28, 420, 500)},
        {"a corner without area", QRectF(1280, 24, 0, 0), topPanel, size, QRectF(860, 28, 420, 500)},
        {"under a top panel that reserves nothing", QRectF(1257, 1, 22, 22), unreserved, size,
         QRectF(860, 27, 420, 500)},
        {"above a tray at the bottom", QRectF(1250, 774, 22, 22), bottomPanel, size, QRectF(860, 270, 420, 500)},
        {"taller than the room above: cut to it", QRectF(1250, 774, 22, 22), bottomPanel, QSizeF(420, 900),
         QRectF(860, 0, 420, 770)},
    };
    for (const auto& c : cases) {
        const QRectF placed = PopoverHost::place(c.size, c.anchor, c.screen);
        EXPECT_EQ(placed, c.placed) << c.why;
        EXPECT_FALSE(placed.intersects(c.anchor)) << c.why;
    }
    // With no screen known, the tray-icon placement keeps the same top left of 402 and 28.
    EXPECT_EQ(PopoverHost::place(size, QRectF(600, 0, 24, 24), std::nullopt).topLeft(), QPointF(402, 28));
}

TEST(PopoverHost, EscapeClosesItUnlessSomethingInsideTookTheKey) {
    // Stands for a sheet or an open menu inside the popover, which answers Escape itself while it shows.
    struct Inside : QWidget {
        // Decides whether Escape stops in the content or reaches the host; every other key is
        // ignored.
        bool takesEscape = false;
        void keyPressEvent(QKeyEvent* event) override {
            if (takesEscape && event->key() == Qt::Key_Escape)
                event->accept();
            else
                event->ignore();
        }
    };
    PopoverHost host;
    auto* inside = new Inside;
    host.setContent(inside);
    int closed = 0;
    QObject::connect(&host, &PopoverHost::closed, [&] { ++closed; });
    host.showUnder(QRectF(600, 0, 24, 24), false);
    ASSERT_TRUE(host.isVisible());

    inside->takesEscape = true;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // An Escape the content accepts, and a plain key it ignores, both leave the host shown.
    QApplication::sendEvent(inside, &escape);
    EXPECT_TRUE(host.isVisible());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(inside, &other);
    EXPECT_TRUE(host.isVisible());

    inside->takesEscape = false;
    // Only an Escape the content lets through hides the host, and closed is emitted exactly once.
    QApplication::sendEvent(inside, &escape);
    EXPECT_FALSE(host.isVisible());
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace ombrix
