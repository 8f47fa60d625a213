#include "desktop/DesktopMenu.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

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

} // namespace
} // namespace ombrix
