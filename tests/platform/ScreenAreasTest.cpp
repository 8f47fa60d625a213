#include "platform/ScreenAreas.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// The primary monitor with a bottom panel, and a neighbour on its right, first column at the primary's width.
const ScreenAreas::Screen kLeftPrimary{{QRectF(0, 0, 1280, 800), QRectF(0, 0, 1280, 770)}, 1, true};
const ScreenAreas::Screen kRightNeighbour{{QRectF(1280, 0, 1280, 800), QRectF(1280, 0, 1280, 800)}, 1, false};

TEST(ScreenAreas, TheScreenHoldingAnAnchorIsTheOneWhosePixelsHoldItsCentre) {
    // The neighbour listed first, as Qt may list it: the primary stands in only for an anchor on no screen.
    const ScreenAreas screens({kRightNeighbour, kLeftPrimary});
    struct Case {
        const char* why;
        QRectF anchor;
        std::optional<ScreenAreas::Screen> holding;
    };
    const Case cases[] = {
        {"the primary's last column clicked", QRectF(1279, 12, 1, 1), kLeftPrimary},
        {"the neighbour's first column clicked", QRectF(1280, 12, 1, 1), kRightNeighbour},
        {"a point on the edge between them is the neighbour's", QRectF(1280, 770, 0, 0), kRightNeighbour},
        {"an icon on the neighbour's panel", QRectF(2500, 0, 24, 24), kRightNeighbour},
        {"a point on the neighbour's outer edge", QRectF(2560, 10, 0, 0), kRightNeighbour},
        {"a point on the primary's bottom edge", QRectF(100, 800, 0, 0), kLeftPrimary},
        {"nowhere near a screen", QRectF(5000, 5000, 1, 1), kLeftPrimary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens.holding(c.anchor), c.holding) << c.why;
    EXPECT_EQ(ScreenAreas().holding(QRectF(0, 0, 1, 1)), std::nullopt) << "no screen";
}

} // namespace
} // namespace ombrix
