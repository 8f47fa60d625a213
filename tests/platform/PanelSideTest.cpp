#include "platform/PanelSide.h"

#include "platform/ScreenPixels.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// A 1280 × 800 screen with a panel at the top or the bottom; panels that reserve their strip leave it out of the
// available geometry, others (trayer's default) do not.
const QRectF kFrame(0, 0, 1280, 800);
const PanelSide::Screen kTopStrut{kFrame, QRectF(0, 24, 1280, 776)};
const PanelSide::Screen kTopNoStrut{kFrame, kFrame};
const PanelSide::Screen kBottomStrut{kFrame, QRectF(0, 0, 1280, 770)};
const PanelSide::Screen kSecondScreen{QRectF(1280, 0, 1024, 768), QRectF(1280, 0, 1024, 740)};

TEST(PanelSide, OpensBelowAnIconInTheTopHalfAndAboveOneInTheBottomHalf) {
    struct Case {
        const char* why;
        QRectF anchor;
        PanelSide::Screen screen;
        PanelSide::Side side;
        QRectF room;
    };
    const Case cases[] = {
        {"a top panel that reserves its strip", QRectF(1257, 1, 22, 22), kTopStrut, PanelSide::Side::below,
         QRectF(0, 27, 1280, 773)},
        {"a top panel that does not: the room starts under the icon", QRectF(1257, 1, 22, 22), kTopNoStrut,
         PanelSide::Side::below, QRectF(0, 27, 1280, 773)},
        {"a bottom panel", QRectF(1250, 774, 22, 22), kBottomStrut, PanelSide::Side::above,
         QRectF(0, 0, 1280, 770)},
        {"a bottom panel, the icon reaching into the free area", QRectF(1250, 760, 22, 22), kBottomStrut,
         PanelSide::Side::above, QRectF(0, 0, 1280, 756)},
        {"a click point in the lower half", QRectF(640, 500, 0, 0), kTopNoStrut, PanelSide::Side::above,
         QRectF(0, 0, 1280, 496)},
        {"a corner without area", QRectF(1280, 24, 0, 0), kTopStrut, PanelSide::Side::below,
         QRectF(0, 28, 1280, 772)},
        {"the second screen's own halves", QRectF(2200, 700, 20, 20), kSecondScreen, PanelSide::Side::above,
         QRectF(1280, 0, 1024, 696)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelSide::sideOf(c.anchor, c.screen), c.side) << c.why;
        EXPECT_EQ(PanelSide::room(c.anchor, c.screen, 4), c.room) << c.why;
        EXPECT_FALSE(PanelSide::room(c.anchor, c.screen, 4).intersects(c.anchor)) << c.why;
    }
}

TEST(PanelSide, PlacesAgainstTheIconInsideTheRoomAndNoTallerThanIt) {
    struct Case {
        const char* why;
        QSizeF size;
        double x;
        QRectF anchor;
        PanelSide::Screen screen;
        QRectF placed;
    };
    const QRectF topIcon(1257, 1, 22, 22);
    const QRectF bottomIcon(1250, 774, 22, 22);
    const Case cases[] = {
        {"fits under the icon, pushed in from the right edge", QSizeF(440, 500), topIcon.left(), topIcon, kTopNoStrut,
         QRectF(840, 23, 440, 500)},
        {"taller than the room: the room's height, still under the icon", QSizeF(440, 900), topIcon.left(), topIcon,
         kTopNoStrut, QRectF(840, 23, 440, 777)},
        {"fits above the icon", QSizeF(440, 500), bottomIcon.left(), bottomIcon, kBottomStrut,
         QRectF(840, 270, 440, 500)},
        {"taller than the room above", QSizeF(440, 900), bottomIcon.left(), bottomIcon, kBottomStrut,
         QRectF(840, 0, 440, 770)},
        {"wanted left of the screen", QSizeF(300, 200), -50, QRectF(0, 0, 20, 20), kTopStrut,
         QRectF(0, 24, 300, 200)},
        {"wider than the screen: the right end stays on it", QSizeF(1400, 200), 100, QRectF(600, 0, 20, 20),
         kTopStrut, QRectF(-120, 24, 1400, 200)},
    };
    for (const Case& c : cases) {
        const QRectF placed = PanelSide::place(c.size, c.x, c.anchor, c.screen);
        EXPECT_EQ(placed, c.placed) << c.why;
        EXPECT_FALSE(placed.intersects(c.anchor)) << c.why;
    }
}

// XWayland on sway reports no work area: the screen is whole, waybar's 26-px strip included, unless sway's free area
// stands in for it.
TEST(PanelSide, TakesTheCompositorsFreeAreaOnlyWhereTheWindowSystemLeavesTheScreenWhole) {
    const QRectF sway(0, 26, 1280, 774);
    struct Case {
        const char* why;
        QRectF available;
        std::optional<QRectF> compositors;
        QRectF expected;
    };
    const Case cases[] = {
        {"no work area: sway's", kFrame, sway, sway},
        {"the window system's own work area stands", kTopStrut.available, sway, kTopStrut.available},
        {"sway does not say", kFrame, std::nullopt, kFrame},
        {"sway's area of another output", kFrame, QRectF(1280, 26, 1024, 742), kFrame},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelSide::read(kFrame, c.available, c.compositors), (PanelSide::Screen{kFrame, c.expected}))
            << c.why;

    // Qt scaled by 1.25 (QT_SCALE_FACTOR, or a higher X resolution): the 1280x800 output is 1024x640 to Qt, and
    // sway's area, in the X server's pixels, is read in Qt's.
    const QRectF scaled(0, 0, 1024, 640);
    EXPECT_EQ(PanelSide::read(scaled, scaled, sway, 1.25), (PanelSide::Screen{scaled, QRectF(0, 20.8, 1024, 619.2)}));
    const QRectF right(1024, 0, 1024, 640); // a second output, right of the first: its corner is not scaled
    EXPECT_EQ(PanelSide::read(right, right, QRectF(1024, 26, 1280, 774), 1.25),
              (PanelSide::Screen{right, QRectF(1024, 20.8, 1024, 619.2)}));
    EXPECT_EQ(ScreenPixels::inPixels({right, 1.25}), QRectF(1024, 0, 1280, 800));

    // waybar's icon clicked at its centre (1235, 13): the menu starts under the bar, not in it.
    const PanelSide::Screen screen = PanelSide::read(kFrame, kFrame, sway);
    const QRectF placed = PanelSide::place(QSizeF(440, 786), 1235, QRectF(1235, 13, 1, 1), screen);
    EXPECT_EQ(placed, QRectF(840, 26, 440, 774));
}

} // namespace
} // namespace ombrix
