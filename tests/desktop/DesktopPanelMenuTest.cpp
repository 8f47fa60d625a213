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

// Whether two pictures of a menu's column differ, and only in its last row.
bool differOnlyInTheLastRow(const QList<quint32>& one, const QList<quint32>& other) {
    const qsizetype above = one.size() - kLastRow;
    return one.size() == other.size() && above > 0 && one != other && one.first(above) == other.first(above);
}

// A small screen with the tray along its top or its bottom: the menu fills the room beside the panel and scrolls.
// Every row comes into sight: the wheel turned over the rows scrolls it to its end; Up with no row chosen shows the
// row it chooses, the last one, at that end; resting the pointer on the lower arrow scrolls to the same end, where a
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
    const auto now = [&] { return seen(session, opened, column); };
    const std::optional<QList<quint32>> first = settled(session, opened, column);
    ASSERT_TRUE(first) << "the menu drew its rows";
    // A picture of the screen, and the menu still where it opened.
    const auto look = [&](const char* when) {
        session.shoot(QStringLiteral("panel-menu-small-%1-%2").arg(top ? "top" : "bottom", when));
        const std::optional<XDisplay::Window> shown = session.menu();
        EXPECT_TRUE(shown && shown->frame == opened) << when << ": the menu closed or moved";
    };
    // Closes the menu and opens it again, at its top, where it opened first.
    const auto reopen = [&] {
        session.key("Escape");
        return test::spinUntil([&] { return !session.menu(); }, kMenuShows) && open() && menu->frame == opened &&
               settled(session, opened, column) == first;
    };
    // Beside the menu, the pointer chooses no row.
    const QPoint beside(opened.left() - 30, opened.center().y());

    // The wheel, over the rows: the menu's end is where it rests. The first rows' left edge changes only when the
    // menu scrolls, not with the highlight of the row under the pointer.
    const QList<quint32> firstRows = seen(session, opened, kFirstRows);
    session.scroll(opened.center(), 30);
    session.pointAt(beside);
    EXPECT_TRUE(test::spinUntil([&] { return seen(session, opened, kFirstRows) != firstRows; }, kMenuShows))
        << "the wheel scrolled nothing";
    const std::optional<QList<quint32>> end = settled(session, opened, column);
    ASSERT_TRUE(end);
    look("wheel");

    // The keys, the pointer on the icon, out of the menu: the end the wheel reached, its last row highlighted.
    ASSERT_TRUE(reopen());
    session.key("Up");
    EXPECT_TRUE(test::spinUntil([&] { return differOnlyInTheLastRow(now(), *end); }, kMenuShows))
        << "Up chose a row that does not show, or showed another part of the menu";
    look("up");

    // The lower arrow, to the same end, where the last row is "Quit Ombrix".
    ASSERT_TRUE(reopen());
    session.pointAt(opened.topLeft() + QPoint(opened.width() / 2, opened.height() - 3));
    // The arrow scrolls a row every 50 ms; the row under the pointer at the end may show as chosen.
    EXPECT_TRUE(test::spinUntil(
        [&] {
            const QList<quint32> shown = now();
            return shown != *first && (shown == *end || differOnlyInTheLastRow(shown, *end));
        },
        30s))
        << "the arrow did not reach the end the wheel reached";
    look("arrow");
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
