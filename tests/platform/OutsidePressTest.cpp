#include "platform/OutsidePress.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// A popover under a tray icon at the top right of a 1280 x 800 screen, a toast beside it.
const QRectF kPopover(840, 30, 420, 600);
const QRectF kToast(600, 30, 200, 104);
const QRectF kTrayIcon(1240, 2, 24, 24);
// A host that says only where its click was.
const QRectF kClickPoint(1250, 10, 1, 1);
// A host that has said nothing yet: the corner guessed on the panel's screen, here with a top panel of 30 pixels, or
// with a bottom one of 26 pixels, or with a top one on a second screen at the right.
const PanelSide::Screen kTopPanel{QRectF(0, 0, 1280, 800), QRectF(0, 30, 1280, 770)};
const QRectF kTopCorner(1279, 30, 0, 0);
const PanelSide::Screen kBottomPanel{QRectF(0, 0, 1280, 800), QRectF(0, 0, 1280, 774)};
const QRectF kBottomCorner(1279, 774, 0, 0);
const PanelSide::Screen kPanelBeside{QRectF(1280, 0, 1280, 800), QRectF(1280, 30, 1280, 770)};
const QRectF kCornerBeside(2559, 30, 0, 0);

TEST(OutsidePress, APressOutsideTheProgramsWindowsAndTheItemClosesThePopoverUnlessASheetIsOpen) {
    struct Case {
        const char* what;
        QPointF at;
        std::optional<QRectF> item;
        bool sheetOpen;
        bool closes;
        std::optional<PanelSide::Screen> guessedOn = std::nullopt;
    };
    const Case cases[] = {
        {"on the bare desktop", QPointF(200, 300), kTrayIcon, false, true},
        {"on the desktop, no item known", QPointF(200, 300), std::nullopt, false, true},
        {"inside the popover", QPointF(1000, 300), kTrayIcon, false, false},
        {"on the popover's last row of pixels", QPointF(1000, 630), kTrayIcon, false, false},
        {"just below the popover", QPointF(1000, 632), kTrayIcon, false, true},
        {"on the toast", QPointF(700, 80), kTrayIcon, false, false},
        {"on the tray icon", QPointF(1250, 12), kTrayIcon, false, false},
        {"on the panel beside the icon", QPointF(1200, 12), kTrayIcon, false, true},
        {"near the point of a host's click", QPointF(1262, 20), kClickPoint, false, false},
        {"beyond the reach of that point", QPointF(1250 - OutsidePress::kItemReach - 2, 10), kClickPoint, false, true},
        {"on the desktop while a sheet is open", QPointF(200, 300), kTrayIcon, true, false},
        // The icon lies somewhere on the panel, 114 to 260 pixels from the corner where the host said nothing yet.
        {"on a guessed top panel 200 px from the corner", QPointF(1079, 12), kTopCorner, false, false, kTopPanel},
        {"on a guessed top panel far from the corner", QPointF(300, 12), kTopCorner, false, false, kTopPanel},
        {"below a guessed top panel", QPointF(300, 40), kTopCorner, false, true, kTopPanel},
        {"under the popover, 200 px from the guessed corner", QPointF(1079, 640), kTopCorner, false, true, kTopPanel},
        {"on a guessed bottom panel 200 px from the corner", QPointF(1079, 790), kBottomCorner, false, false,
         kBottomPanel},
        {"above a guessed bottom panel", QPointF(1079, 760), kBottomCorner, false, true, kBottomPanel},
        {"on the top row of the screen beside the guessed panel's", QPointF(1079, 12), kCornerBeside, false, true,
         kPanelBeside},
        {"on the guessed panel of the screen beside", QPointF(2359, 12), kCornerBeside, false, false, kPanelBeside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ((OutsidePress{c.at, {kPopover, kToast}, c.item, c.sheetOpen, c.guessedOn}.closes()), c.closes);
    }
}

} // namespace
} // namespace ombrix
