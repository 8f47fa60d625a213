#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/CachingMenuHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::DesktopSession;
using test::XDisplay;
using test::DesktopPopover::kShows;

// The bundled engine's first account as the tower menu titles its row.
const QString kFirstAccount = QStringLiteral("Work");

// The id of the first entry of `menu`, at any depth, whose label begins with `title`.
std::optional<int> entryTitled(const ExportedMenuNode& menu, const QString& title) {
    for (const ExportedMenuNode& entry : menu.children) {
        if (entry.properties.value(QStringLiteral("label")).toString().startsWith(title))
            return entry.id;
        if (const std::optional<int> inside = entryTitled(entry, title))
            return inside;
    }
    return std::nullopt;
}

// An account's row chosen in the tower menu, handed over as a StatusNotifier host hands a choice over (the entry's
// "clicked" event), opens the popover on that account's page once the menu has closed.
TEST(DesktopTowerMenu, AnAccountsRowOpensThePopoverOnThatAccount) {
    DesktopSession session(DesktopSession::Tray::statusNotifier);
    START_OR_SKIP(session);
    const QString item = session.watcher().items().first();
    test::CachingMenuHost host(session.watcher().connection(), item, QStringLiteral("/MenuBar"));
    ASSERT_TRUE(host.start());
    // The accounts' rows come with the engine's accounts page.
    std::optional<int> row;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            const std::optional<ExportedMenuNode> menu = host.fetch();
            return menu && (row = entryTitled(*menu, kFirstAccount)).has_value();
        },
        kShows * 4))
        << "the first account's row";
    ASSERT_TRUE(host.aboutToShow(0).has_value());
    host.send(*row, QStringLiteral("clicked"));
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
