#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::DesktopSession;
using test::XDisplay;

using test::DesktopPopover::fromTopRight;
using test::DesktopPopover::kRefresh;
using test::DesktopPopover::kShows;

// Where the controls stand in the popover, from its top-right corner: on the account page of the bundled engine's
// first account, the account's menu button, right of its two-line title.
constexpr QPoint kAccountMenu(-51, 106);
// The first account's row on the agent page the popover first opens on.
constexpr QPoint kFirstAccount(-280, 656);
// The account menu's entries before "Rename": "Refresh this account" and "Copy command".
constexpr int kEntriesBeforeRename = 2;
// A point of the desktop, off the popover and the panel.
constexpr QPoint kDesktop(200, 300);

// The popover, open and still on its page, its first account's row drawn.
std::optional<XDisplay::Window> settled(DesktopSession& session) {
    return test::DesktopPopover::settled(session, kFirstAccount.y());
}

std::optional<XDisplay::Window> openPopover(DesktopSession& session) { return test::DesktopPopover::open(session); }

enum class Sheet { rename, refresh };
enum class Close { escape, clickOutside };

// Opens the sheet over the open popover; false when it did not show.
bool openSheet(DesktopSession& session, const QRect& popover, Sheet sheet) {
    if (sheet == Sheet::refresh) {
        // The bundled engine's accounts cost quota to read: the refresh asks first.
        session.click(fromTopRight(popover, kRefresh), 1);
    } else {
        if (!test::spinUntil([&] { return test::DesktopPopover::drawnAt(session, fromTopRight(popover, kAccountMenu)); },
                             kShows)) {
            ADD_FAILURE() << "the popover is not on the account's page";
            return false;
        }
        session.click(fromTopRight(popover, kAccountMenu), 1);
        if (!test::spinUntil([&] { return session.popup().has_value(); }, kShows)) {
            ADD_FAILURE() << "the account menu did not open";
            return false;
        }
        for (int i = 0; i <= kEntriesBeforeRename; ++i)
            session.key("Down");
        session.key("Return");
    }
    return test::spinUntil([&] { return session.sheet().has_value(); }, kShows);
}

// A sheet or a box over the popover stays out of the task list. After it closes, however it closes, the popover has the keyboard again: Escape
// closes it, and so does a click outside it, as before the sheet opened. (With openbox, which never gives the
// keyboard back to a tool window on its own, it used to stay open with no keyboard at all.)
TEST(DesktopSheetFocus, ThePopoverHasTheKeyboardAgainAfterASheetClosesAndClosesAsBefore) {
    DesktopSession session(DesktopSession::Tray::tint2);
    START_OR_SKIP(session);

    // To the first account's page, which the popover opens on from then on. Not in the first opening: the page that
    // comes then is measured while its rows are laid out, and the popover shrinks and grows back once more after it
    // stood still, under a click meant for the row.
    for (const bool toTheAccount : {false, true}) {
        std::optional<XDisplay::Window> popover = openPopover(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        popover = settled(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        if (toTheAccount) {
            session.click(fromTopRight(popover->frame, kFirstAccount), 1);
            EXPECT_TRUE(test::spinUntil(
                [&] { return test::DesktopPopover::drawnAt(session, fromTopRight(popover->frame, kAccountMenu)); },
                kShows))
                << "the account's page, with its menu button";
        }
        session.key("Escape");
        ASSERT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows));
    }
    std::optional<XDisplay::Window> popover;

    const struct {
        const char* what;
        Sheet sheet;
        const char* typed; // into the sheet first
        const char* key;   // closes the sheet
    } sheets[] = {
        // Tab takes the box's focus from Refresh, its default button, to Cancel.
        {"refresh confirmation, Cancel", Sheet::refresh, "\t", "space"},
        {"refresh confirmation, Escape", Sheet::refresh, nullptr, "Escape"},
        {"rename, Escape", Sheet::rename, nullptr, "Escape"},
        // The name the account has already, so that its page keeps its title, and its menu button its place.
        {"rename, Enter", Sheet::rename, "Work (ana@studio.example)", "Return"},
    };
    for (const auto& sheet : sheets) {
        for (const Close close : {Close::escape, Close::clickOutside}) {
            SCOPED_TRACE(std::string(sheet.what) +
                         (close == Close::escape ? ", then Escape" : ", then a click outside"));
            popover = session.popover() ? session.popover() : openPopover(session);
            ASSERT_TRUE(popover) << session.windows().toStdString();
            popover = settled(session);
            ASSERT_TRUE(popover) << session.windows().toStdString();
            ASSERT_TRUE(openSheet(session, popover->frame, sheet.sheet)) << session.windows().toStdString();
            const QList<QByteArray> states = session.x().states(session.sheet()->id);
            EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << "the sheet stays out of the task list";
            session.shoot(QStringLiteral("sheet-%1").arg(sheet.sheet == Sheet::rename ? "rename" : "refresh"));

            if (sheet.typed) {
                session.key("ctrl+a");
                session.type(QString::fromUtf8(sheet.typed));
            }
            session.key(sheet.key);
            ASSERT_TRUE(test::spinUntil([&] { return !session.sheet(); }, kShows)) << "the sheet closed";
            EXPECT_TRUE(test::spinUntil([&] { return session.x().focus() == popover->id; }, kShows))
                << "the keyboard is the popover's, not 0x" << std::hex << session.x().focus() << "\n"
                << session.windows().toStdString();

            if (close == Close::escape)
                session.key("Escape");
            else
                session.click(kDesktop, 1);
            EXPECT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows))
                << (close == Close::escape ? "Escape" : "a click outside") << " closes the popover";
        }
    }
}

} // namespace
} // namespace ombrix
