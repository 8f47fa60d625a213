#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::DesktopSession;
using test::XDisplay;
using test::DesktopPopover::kShows;
using test::DesktopPopover::Sheet;

// How far inside the popover's edge the click lands.
constexpr int kInside = 8;

// A point of the popover that the sheet over it leaves uncovered: under the sheet when there is room there, else
// beside it.
QPoint besideTheSheet(const QRect& popover, const QRect& sheet) {
    if (popover.bottom() - sheet.bottom() > 2 * kInside)
        return QPoint(popover.left() + kInside, (sheet.bottom() + popover.bottom()) / 2);
    return QPoint(popover.left() + kInside, sheet.top() + kInside);
}

// While a sheet or a box is open over the popover, a click on the popover leaves the keyboard with the sheet: the
// window manager hands it to the popover, which the sheet blocks, and typing and Escape used to reach no window.
// A second click, which used to hand the keyboard back and forth, leaves it there too.
TEST(DesktopSheetKeyboard, AClickOnThePopoverLeavesTheKeyboardWithTheOpenSheet) {
    DesktopSession session(DesktopSession::Tray::tint2);
    START_OR_SKIP(session);
    ASSERT_NO_FATAL_FAILURE(test::DesktopPopover::toFirstAccount(session));

    const struct {
        const char* what;
        Sheet sheet;
        int clicks;        // on the popover, beside the sheet
        const char* typed; // into the sheet then
        const char* key;   // closes the sheet, when it has the keyboard
    } cases[] = {
        // The name the account has already, so that its page keeps its title, and its menu button its place.
        {"rename, typed and Enter", Sheet::rename, 1, "Work (ana@studio.example)", "Return"},
        {"rename, two clicks, Escape", Sheet::rename, 2, nullptr, "Escape"},
        // Tab takes the box's focus from Refresh, its default button, to Cancel.
        {"refresh confirmation, Tab and Space on Cancel", Sheet::refresh, 1, "\t", "space"},
        {"refresh confirmation, Escape", Sheet::refresh, 1, nullptr, "Escape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<XDisplay::Window> popover =
            session.popover() ? session.popover() : test::DesktopPopover::open(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        popover = test::DesktopPopover::settled(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        ASSERT_TRUE(test::DesktopPopover::openSheet(session, popover->frame, c.sheet))
            << session.windows().toStdString();
        const std::optional<XDisplay::Window> sheet = session.sheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(test::spinUntil([&] { return session.x().focus() == sheet->id; }, kShows))
            << "the sheet has the keyboard once it shows\n"
            << session.windows().toStdString();

        for (int click = 0; click < c.clicks; ++click) {
            session.click(besideTheSheet(popover->frame, sheet->frame), 1);
            // The popover may hold the keyboard for a moment: the sheet has it again and keeps it.
            EXPECT_TRUE(test::spinUntil([&] { return session.x().focus() == sheet->id; }, kShows))
                << "after click " << click + 1 << " the keyboard is on 0x" << std::hex << session.x().focus()
                << ", not the sheet's 0x" << sheet->id << "\n"
                << session.windows().toStdString();
        }
        session.shoot(QStringLiteral("sheet-keyboard-%1").arg(c.sheet == Sheet::rename ? "rename" : "refresh"));

        if (c.typed) {
            session.key("ctrl+a");
            session.type(QString::fromUtf8(c.typed));
        }
        session.key(c.key);
        EXPECT_TRUE(test::spinUntil([&] { return !session.sheet(); }, kShows)) << "the sheet took the keys and closed";
        if (session.sheet()) {
            // Leaves the popover as the next case wants it.
            session.key("Escape");
            test::spinUntil([&] { return !session.sheet(); }, kShows);
        }
        EXPECT_TRUE(test::spinUntil([&] { return session.x().focus() == popover->id; }, kShows))
            << "the popover has the keyboard back";
    }
}

} // namespace
} // namespace ombrix
