#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::DesktopSession;
using test::XDisplay;

using test::DesktopPopover::kShows;
using test::DesktopPopover::kStays;

// Plasma's kwin hides a utility window that maps while another window of the same program is shown and none of its
// windows is active (a reminder's toast stays on the screen until pressed), and shows it again a moment later, when
// it takes the keyboard. The popover a launch opens beside such a toast goes on opening through it: it ends opaque,
// with the keyboard, and stays open, at every opening.
TEST(DesktopPopoverOpening, OnKwinBesideAStayingToastEveryOpeningEndsOpaqueWithTheKeyboard) {
    DesktopSession::Setup setup;
    setup.manager = DesktopSession::Manager::kwin;
    setup.frames = QStringLiteral("desktop/reminder-frames.json");
    DesktopSession session(DesktopSession::Tray::trayer, setup);
    START_OR_SKIP(session);
    ASSERT_TRUE(test::spinUntil([&] { return session.toast().has_value(); }, kShows))
        << "the reminder's toast\n"
        << session.windows().toStdString();
    // kwin hides about four openings in five so: a few openings show it.
    constexpr int kOpenings = 5;
    for (int opening = 1; opening <= kOpenings; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        ASSERT_TRUE(session.toast()) << "the toast stays on the screen";
        ASSERT_EQ(session.launchAgain(), 0);
        std::optional<XDisplay::Window> popover;
        ASSERT_TRUE(test::spinUntil([&] { return (popover = session.popover()).has_value(); }, kShows))
            << session.windows().toStdString();
        EXPECT_TRUE(test::spinUntil(
            [&] { return session.x().focus() == popover->id && session.x().opacity(popover->id) == 1; }, kShows))
            << "opacity " << session.x().opacity(popover->id) << ", the keyboard on 0x" << std::hex
            << session.x().focus() << "\n"
            << session.windows().toStdString();
        EXPECT_FALSE(test::spinUntil([&] { return !session.popover(); }, kStays)) << "it closed by itself";
        session.key("Escape");
        ASSERT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows)) << session.windows().toStdString();
    }
}

} // namespace
} // namespace ombrix
