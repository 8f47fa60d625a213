/*
 * Checks how FrameFit places a window's content so that the content plus openbox's frame margins
 * lies in a screen's free area, with the title bar kept on screen. It also checks that a scrolling
 * window widens by its bar only when it must be shortened. Each case gives the expected rectangle
 * and whether the frame then lies inside.
 */
#include "platform/FrameFit.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// openbox's frame: a 20-pixel title bar, one-pixel sides and a 5-pixel bottom with its resize grips.
const QMargins kOpenbox(1, 20, 1, 5);
// A 1024 × 600 screen with a 30-pixel panel along the bottom, and a 1280 × 800 one beside it with one along the top.
const QRect kSmall(0, 0, 1024, 570);
// Starts at x 1024, right of kSmall, with its top 24 pixels left out.
const QRect kBeside(1024, 24, 1280, 776);

TEST(FrameFit, TheWholeFrameLiesInTheFreeAreaTitleBarFirst) {
    const QSize least(460, 420);
    struct Case {
        const char* why;
        QRect content;
        QRect available;
        QRect fitted;
        // False only where the minimum size cannot fit, as in the last case.
        bool inside; // whether the frame of the fitted window lies inside
    };
    // Taller case traced: the title bar needs y 20, and 570 less 20 above and 5 below leaves a
    // height of 545.
    const Case cases[] = {
        {"taller than the screen, centred on it: shortened, its title bar at the top", QRect(242, -45, 540, 660),
         kSmall, QRect(242, 20, 540, 545), true},
        {"kept from a larger screen, past the right edge and the panel", QRect(600, 200, 540, 660), kSmall,
         QRect(483, 20, 540, 545), true},
        {"already inside: unchanged", QRect(100, 40, 540, 500), kSmall, QRect(100, 40, 540, 500), true},
        {"past the panel by its bottom border alone: moved up, not shortened", QRect(100, 30, 540, 540), kSmall,
         QRect(100, 25, 540, 540), true},
        {"left of the screen: moved right by its side border", QRect(-300, 100, 540, 440), kSmall,
         QRect(1, 100, 540, 440), true},
        {"on the second screen, under its top panel", QRect(1500, 0, 540, 660), kBeside, QRect(1500, 44, 540, 660),
         true},
        {"a screen shorter than the minimum: the minimum, the title bar on the screen", QRect(0, 0, 540, 660),
         QRect(0, 0, 800, 400), QRect(1, 20, 540, 420), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Content whose frame already fits must come back unchanged.
        EXPECT_FALSE(FrameFit::inside(c.content, kOpenbox, c.available) && c.content != c.fitted);
        // Last case: a 400-high area under a 420 minimum keeps height 420, so the frame runs to
        // 445 and is not inside.
        const QRect fitted = FrameFit::content(c.content, kOpenbox, c.available, least);
        EXPECT_EQ(fitted, c.fitted);
        EXPECT_EQ(FrameFit::inside(fitted, kOpenbox, c.available), c.inside);
    }
    // The frame spans x 0 to 1024 and y 0 to 570, exactly kSmall.
    EXPECT_TRUE(FrameFit::inside(QRect(1, 20, 1022, 545), kOpenbox, kSmall)) << "the frame fills the area exactly";
    EXPECT_FALSE(FrameFit::inside(QRect(1, 20, 1022, 546), kOpenbox, kSmall)) << "one pixel under the panel";
}

TEST(FrameFit, AScrollingWindowWidensForItsScrollBarOnlyWhenItScrolls) {
    const QSize welcome(460, 560);
    const int bar = 14;
    struct Case {
        const char* why;
        QRect available;
        QRect fitted;
    };
    const Case cases[] = {
        {"room for the whole page", QRect(0, 0, 1280, 770), QRect(100, 20, 460, 560)},
        {"too short: shorter, and wider by the bar", kSmall, QRect(100, 20, 474, 545)},
        {"too short at the right edge: wider towards the left", QRect(0, 0, 570, 570), QRect(95, 20, 474, 545)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // When too short, the height is 545 as above and the width is 460 plus 14. At the right
        // edge, x drops to 95 so that 95 + 474 + 1 reaches 570.
        EXPECT_EQ(FrameFit::scrolling(QRect(QPoint(100, 10), welcome), bar, kOpenbox, c.available), c.fitted);
    }
}

} // namespace
} // namespace ombrix
