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

TEST(OutsidePress, APressOutsideTheProgramsWindowsAndTheItemClosesThePopoverUnlessASheetIsOpen) {
    struct Case {
        const char* what;
        QPointF at;
        std::optional<QRectF> item;
        bool sheetOpen;
        bool closes;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ((OutsidePress{c.at, {kPopover, kToast}, c.item, c.sheetOpen}.closes()), c.closes);
    }
}

} // namespace
} // namespace ombrix
