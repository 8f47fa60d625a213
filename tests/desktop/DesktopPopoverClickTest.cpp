#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::DesktopSession;
using test::XDisplay;

using test::DesktopPopover::fromTopRight;
using test::DesktopPopover::kDesktop;
using test::DesktopPopover::kShows;
using test::DesktopPopover::kStays;

// A point of the popover's toolbar between its title and its buttons, which does nothing.
constexpr QPoint kToolbar(-210, 8);

// The popover is transient: a click outside it and the icon closes it, whether or not the window manager moves the
// keyboard on a click on the bare desktop (openbox does; xfwm4 without XFCE's desktop, as GNOME's mutter, does not).
// A click inside it, or on the icon, whose click opens the tower menu over it, leaves it open.
TEST(DesktopPopoverClick, AClickOnTheBareDesktopClosesThePopoverOnEveryWindowManager) {
    for (const DesktopSession::Manager manager : {DesktopSession::Manager::openbox, DesktopSession::Manager::xfwm4}) {
        SCOPED_TRACE(manager == DesktopSession::Manager::xfwm4 ? "xfwm4" : "openbox");
        DesktopSession::Setup setup;
        setup.manager = manager;
        DesktopSession session(DesktopSession::Tray::tint2, setup);
        START_OR_SKIP(session);
        const std::optional<XDisplay::Window> icon = session.icon();
        ASSERT_TRUE(icon);

        std::optional<XDisplay::Window> popover = test::DesktopPopover::open(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        ASSERT_TRUE(test::spinUntil([&] { return session.x().focus() == popover->id; }, kShows))
            << session.windows().toStdString();
        session.click(fromTopRight(popover->frame, kToolbar), 1);
        EXPECT_FALSE(test::spinUntil([&] { return !session.popover(); }, kStays)) << "a click inside closed it";

        session.click(icon->frame.center(), 1);
        ASSERT_TRUE(test::spinUntil([&] { return session.menu().has_value(); }, kShows)) << "the tower menu opens";
        EXPECT_TRUE(session.popover()) << "a click on the icon closed the popover";
        session.key("Escape");
        ASSERT_TRUE(test::spinUntil([&] { return !session.menu(); }, kShows));
        ASSERT_TRUE(session.popover()) << session.windows().toStdString();

        session.click(kDesktop, 1);
        EXPECT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows))
            << "a click on the desktop left the popover open\n"
            << session.windows().toStdString();
    }
}

// A window of another program that maps and takes the keyboard by itself (a password prompt, a program started a
// moment before) while the popover a launch opened stands untouched: the user works there now. The popover closes and
// leaves the keyboard to that window, on every window manager.
TEST(DesktopPopoverClick, AnotherProgramsWindowTakingTheKeyboardClosesThePopoverALaunchOpened) {
    for (const DesktopSession::Manager manager : {DesktopSession::Manager::openbox, DesktopSession::Manager::xfwm4}) {
        SCOPED_TRACE(manager == DesktopSession::Manager::xfwm4 ? "xfwm4" : "openbox");
        DesktopSession::Setup setup;
        setup.manager = manager;
        DesktopSession session(DesktopSession::Tray::tint2, setup);
        START_OR_SKIP(session);
        const std::optional<XDisplay::Window> popover = test::DesktopPopover::open(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        ASSERT_TRUE(test::spinUntil([&] { return session.x().focus() == popover->id; }, kShows))
            << session.windows().toStdString();

        ASSERT_TRUE(session.openOtherWindow()) << session.failure().toStdString();
        const std::optional<XDisplay::Window> other = session.otherWindow();
        ASSERT_TRUE(other);
        EXPECT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows))
            << "the popover stayed open\n" << session.windows().toStdString();
        EXPECT_FALSE(test::spinUntil([&] { return session.x().focus() != other->id; }, kStays))
            << "the keyboard went to 0x" << std::hex << session.x().focus() << "\n"
            << session.windows().toStdString();
    }
}

} // namespace
} // namespace ombrix
