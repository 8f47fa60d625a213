#include "desktop/DesktopMenu.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::DesktopSession;
using test::XDisplay;
using test::DesktopMenu::kAlong;
using test::DesktopMenu::seen;

// How long the menu may take to show or to change, and how long a menu that should stay as it is is watched: Qt's
// scroller steps every 50 ms, so a menu that scrolls by itself has moved well within it.
constexpr auto kMenuShows = 2s;
constexpr auto kStill = 500ms;

// The left edge of the menu's first rows, in the menu's coordinates: the status line's sprite and the marks and
// sprites of the rows under it, none of which moves with the time of day.
constexpr QRect kFirstRows(0, 0, 26, 66);
constexpr QSize kLowScreen(1280, 720);
// A small laptop's screen: the tower menu is far taller than the room beside the panel.
constexpr QSize kSmallScreen(1024, 600);
// How tall the menu's last row is at most, its margin under it included.
constexpr int kLastRow = 40;

// The open menu stands above the icon, inside the work area.
void expectAboveTheIcon(const QRect& menu, const QRect& icon, const QRect& area, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(area.contains(menu)) << "inside the work area";
    EXPECT_LT(menu.bottom(), icon.top()) << "above the icon";
}

// A laptop's screen 720 pixels high, with tint2 along its bottom: the tower menu is taller than the room above the
// panel, and scrolls. A click whose press and release come together (a touchpad's tap) opens the menu at its top, as
// a click held a moment does, and it stays there; "Check for Updates…" changes its row in place, and the open menu
// stays in the work area above the icon; a second click on the icon closes it.
TEST(DesktopPanelMenu, AnInstantClickOpensTheScrollingMenuAtItsTopAndItStaysOnTheScreen) {
    DesktopSession session(DesktopSession::Tray::tint2, {.screen = kLowScreen});
    START_OR_SKIP(session);
    const std::optional<XDisplay::Window> icon = session.icon();
    ASSERT_TRUE(icon);
    const QRect area = session.x().workArea();
    // The engine's frames are in once the waiting session's toast shows: the status line says what it will say.
    ASSERT_TRUE(test::spinUntil([&] { return session.toast().has_value(); }, 60s)) << session.log().toStdString();

    // A click held a moment: the menu opens once the button is up, which the menu never sees.
    session.press(icon->frame.center());
    EXPECT_FALSE(test::spinUntil([&] { return session.menu().has_value(); }, kStill))
        << "the menu waits for the button";
    session.release();
    std::optional<XDisplay::Window> menu;
    ASSERT_TRUE(test::spinUntil([&] { return (menu = session.menu()).has_value(); }, kMenuShows))
        << session.log().toStdString();
    ASSERT_EQ(menu->frame.top(), area.top()) << "the menu fills the room above the panel: it scrolls";
    expectAboveTheIcon(menu->frame, icon->frame, area, "a held click");
    QList<quint32> top;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            const QList<quint32> now = seen(session, menu->frame, kFirstRows);
            const bool drawn = now == top && !now.isEmpty() && now.count(now.first()) != now.size();
            top = now;
            return drawn;
        },
        kMenuShows))
        << "the menu drew its first rows";
    session.key("Escape");
    ASSERT_TRUE(test::spinUntil([&] { return !session.menu(); }, kMenuShows));

    // An instant click: its release reaches the menu once it is open, under it and inside its width.
    session.click(icon->frame.center(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return (menu = session.menu()).has_value(); }, kMenuShows));
    expectAboveTheIcon(menu->frame, icon->frame, area, "an instant click");
    EXPECT_TRUE(test::spinUntil([&] { return seen(session, menu->frame, kFirstRows) == top; }, kMenuShows))
        << "the menu opened with its first rows out of sight";
    EXPECT_FALSE(test::spinUntil([&] { return seen(session, menu->frame, kFirstRows) != top; }, kStill))
        << "the menu scrolled away from its first rows";
    session.shoot(QStringLiteral("panel-menu-instant-click"));

    // "Check for Updates…" is the third entry from the end that a key reaches: three Up keys highlight it, the menu
    // staying at its top, where the row shows above the lower arrow.
    const std::optional<std::pair<int, int>> row = test::DesktopMenu::highlight(session, menu->frame, 3);
    ASSERT_TRUE(row) << "no row was highlighted";
    const QRect highlighted(kAlong, row->first, 1, row->second - row->first + 1);
    const QList<quint32> offered = seen(session, menu->frame, highlighted);
    // Near the row's top: its foot may lie under the lower arrow, which scrolls the menu under the pointer.
    session.click(menu->frame.topLeft() + QPoint(kAlong, row->first + std::min(4, row->second - row->first)), 1);
    ASSERT_TRUE(test::spinUntil(
        [&] {
            const std::optional<XDisplay::Window> now = session.menu();
            return !now || now->frame != menu->frame || seen(session, menu->frame, highlighted) != offered;
        },
        kMenuShows))
        << "choosing the update row changed nothing";
    std::optional<XDisplay::Window> after;
    const auto astray = [&] {
        after = session.menu();
        return !after || !area.contains(after->frame) || after->frame.bottom() >= icon->frame.top();
    };
    EXPECT_FALSE(test::spinUntil(astray, kStill)) << "the menu left the work area or closed";
    if (after)
        expectAboveTheIcon(after->frame, icon->frame, area, "the update row changed");
    session.shoot(QStringLiteral("panel-menu-update-row"));

    // A second click on the icon, under the menu and inside its width, closes it, and it stays closed.
    session.click(icon->frame.center(), 1);
    EXPECT_TRUE(test::spinUntil([&] { return !session.menu(); }, kMenuShows)) << "a second click closes the menu";
    EXPECT_FALSE(test::spinUntil([&] { return session.menu().has_value(); }, kStill))
        << "the click that closed the menu opened it again";
}


// The pixels of `part` of the menu at `frame` once they have stayed the same a while (the scroller steps every
// 50 ms); none when they keep changing for longer than only a menu scrolling without end takes.
std::optional<QList<quint32>> settled(DesktopSession& session, const QRect& frame, const QRect& part) {
    const QDeadlineTimer deadline(std::chrono::milliseconds(30s));
    QList<quint32> now = seen(session, frame, part);
    while (!deadline.hasExpired()) {
        if (!test::spinUntil([&] { return seen(session, frame, part) != now; }, kStill))
            return now;
        now = seen(session, frame, part);
    }
    return std::nullopt;
}

// A small screen with the tray along its top or its bottom: the menu fills the room beside the panel and scrolls.
// Every row comes into sight: Up with no row chosen shows the row it chooses, the last one, at the menu's foot;
// resting the pointer on the lower arrow scrolls to the same end, and so does the wheel turned over the rows, where a
// click on the last row quits: it is "Quit Ombrix". The menu stays where it opened throughout.
void checkEveryRowComesIntoSight(DesktopSession::Tray tray) {
    const bool top = tray == DesktopSession::Tray::trayer;
    DesktopSession session(tray, {.screen = kSmallScreen});
    START_OR_SKIP(session);
    const std::optional<XDisplay::Window> icon = session.icon();
    ASSERT_TRUE(icon);
    const QRect area = session.x().workArea();
    // The engine's frames are in once the waiting session's toast shows; once it has gone, the menu has the
    // screen to itself.
    ASSERT_TRUE(test::spinUntil([&] { return session.toast().has_value(); }, 60s)) << session.log().toStdString();
    ASSERT_TRUE(test::spinUntil([&] { return !session.toast(); }, 20s));

    std::optional<XDisplay::Window> menu;
    const auto open = [&] {
        session.click(icon->frame.center(), 1);
        return test::spinUntil([&] { return (menu = session.menu()).has_value(); }, kMenuShows);
    };
    ASSERT_TRUE(open()) << session.log().toStdString();
    const QRect opened = menu->frame;
    EXPECT_TRUE(area.contains(opened)) << "inside the work area";
    EXPECT_FALSE(opened.intersects(icon->frame)) << "never over the icon";
    if (top)
        EXPECT_EQ(opened.bottom(), area.bottom()) << "the menu fills the room below the panel: it scrolls";
    else
        EXPECT_EQ(opened.top(), area.top()) << "the menu fills the room above the panel: it scrolls";
    const QRect column(kAlong, 0, 1, opened.height());
    const std::optional<QList<quint32>> first = settled(session, opened, column);
    ASSERT_TRUE(first) << "the menu drew its rows";
    const auto stays = [&](const char* when) {
        const std::optional<XDisplay::Window> now = session.menu();
        ASSERT_TRUE(now) << when << ": the menu closed";
        EXPECT_EQ(now->frame, opened) << when << ": the menu moved";
    };
    // Beside the menu, the pointer chooses no row.
    const QPoint beside(opened.left() - 30, opened.center().y());

    // The keys: the pointer rests on the icon, out of the menu.
    session.key("Up");
    const std::optional<QList<quint32>> chosen = settled(session, opened, column);
    ASSERT_TRUE(chosen);
    session.shoot(QStringLiteral("panel-menu-small-%1-up").arg(top ? "top" : "bottom"));
    stays("Up");
    session.key("Escape");
    ASSERT_TRUE(test::spinUntil([&] { return !session.menu(); }, kMenuShows));

    // The lower arrow.
    ASSERT_TRUE(open());
    ASSERT_EQ(menu->frame, opened);
    session.pointAt(opened.topLeft() + QPoint(opened.width() / 2, opened.height() - 3));
    ASSERT_TRUE(settled(session, opened, column));
    session.pointAt(beside);
    const std::optional<QList<quint32>> arrowed = settled(session, opened, column);
    ASSERT_TRUE(arrowed);
    session.shoot(QStringLiteral("panel-menu-small-%1-arrow").arg(top ? "top" : "bottom"));
    stays("the lower arrow");
    session.key("Escape");
    ASSERT_TRUE(test::spinUntil([&] { return !session.menu(); }, kMenuShows));

    // The wheel, over the rows.
    ASSERT_TRUE(open());
    ASSERT_EQ(menu->frame, opened);
    ASSERT_TRUE(settled(session, opened, column) == first) << "the menu opens at its top again";
    session.scroll(opened.center(), 30);
    session.pointAt(beside);
    const std::optional<QList<quint32>> wheeled = settled(session, opened, column);
    ASSERT_TRUE(wheeled);
    session.shoot(QStringLiteral("panel-menu-small-%1-wheel").arg(top ? "top" : "bottom"));
    stays("the wheel");

    EXPECT_TRUE(wheeled != first) << "the wheel scrolled nothing";
    EXPECT_TRUE(arrowed == wheeled) << "the arrow and the wheel reach different ends";
    // Up showed the end the wheel reaches, its last row highlighted.
    const std::optional<std::pair<int, int>> highlighted = test::DesktopMenu::changedRun(*wheeled, *chosen);
    EXPECT_TRUE(highlighted && highlighted->first >= opened.height() - kLastRow)
        << "Up chose a row that does not show, or showed another part of the menu";

    // The last row, whole at the menu's foot, is "Quit Ombrix".
    session.click(opened.topLeft() + QPoint(kAlong, opened.height() - kLastRow / 4), 1);
    EXPECT_TRUE(test::spinUntil([&] { return !session.running(); }, 20s)) << "the last row is not Quit Ombrix";
}

// trayer reserves no strip of the screen: Qt would take the room above the menu, over the panel, for its own.
TEST(DesktopPanelMenu, EveryRowOfAMenuTallerThanTheRoomComesIntoSightBelowTrayer) {
    checkEveryRowComesIntoSight(DesktopSession::Tray::trayer);
}

TEST(DesktopPanelMenu, EveryRowOfAMenuTallerThanTheRoomComesIntoSightAboveTint2) {
    checkEveryRowComesIntoSight(DesktopSession::Tray::tint2);
}

} // namespace
} // namespace ombrix
