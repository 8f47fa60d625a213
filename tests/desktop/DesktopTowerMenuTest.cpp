#include "desktop/DesktopMenu.h"
#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::DesktopSession;
using test::XDisplay;
using test::DesktopPopover::kShows;

// The entries the Down key reaches from the tower menu's top to the bundled engine's first account ("Work"), the
// agent's row ("Claude") the one before it, in the menu the accounts page makes.
constexpr int kToTheFirstAccount = 4;

// An account's row clicked in the tower menu opens the popover on that account's page once the menu has closed: the
// program waits a moment after the menu for it, on its own clock.
TEST(DesktopTowerMenu, AnAccountsRowOpensThePopoverOnThatAccount) {
    DesktopSession session(DesktopSession::Tray::tint2);
    START_OR_SKIP(session);
    ASSERT_NO_FATAL_FAILURE(test::DesktopPopover::awaitAccounts(session));
    ASSERT_TRUE(test::DesktopMenu::choose(session, kToTheFirstAccount, test::DesktopMenu::From::top))
        << session.windows().toStdString();
    std::optional<XDisplay::Window> popover;
    ASSERT_TRUE(test::spinUntil([&] { return (popover = session.popover()).has_value(); }, kShows * 4))
        << session.windows().toStdString() << session.log().toStdString();
    // The popover may still grow to its page as it draws it.
    EXPECT_TRUE(test::spinUntil(
        [&] {
            popover = session.popover();
            return popover && test::DesktopPopover::drawnAt(session, test::DesktopPopover::fromTopRight(
                                                                         popover->frame, test::DesktopPopover::kAccountMenu));
        },
        kShows))
        << "the account's page, with its menu button";
    session.shoot(QStringLiteral("tower-menu-account-row"));
}

} // namespace
} // namespace ombrix
