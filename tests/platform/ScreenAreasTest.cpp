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

// A panel moved from the top of the primary to its bottom a moment ago, its struts and the window manager's work area
// (openbox's: the panel's strip along the whole X screen) read now, and Qt's available geometry where Qt last heard
// of the work area: what opens goes by what the X server says now, and never takes a strip at each edge.
TEST(ScreenAreas, APanelThatHasJustMovedIsWhereTheServerSaysNow) {
    const QRectF left(0, 0, 1280, 800);
    const QRectF right(1280, 0, 1280, 800);
    QList<quint32> strut(12, 0);
    strut[int(DockStruts::Edge::bottom)] = 30;
    strut[11] = 1279;
    const QList<DockStruts::Strip> bottomPanel = DockStruts::of(strut, {}, QSize(2560, 800));
    const ReservedRoom moved{bottomPanel, {}, QRect(0, 0, 2560, 770)};
    struct Case {
        const char* why;
        QRectF frame;
        bool primary;
        QRectF qtsAvailable;
        std::optional<ReservedRoom> reserved;
        ScreenAreas::Screen read;
    };
    const Case cases[] = {
        {"Qt still where the panel was", left, true, QRectF(0, 30, 1280, 770), moved,
         {{left, QRectF(0, 0, 1280, 770)}, 1, true, true}},
        {"Qt told of the move", left, true, QRectF(0, 0, 1280, 770), moved,
         {{left, QRectF(0, 0, 1280, 770)}, 1, true, true}},
        {"the monitor beside it, narrowed by the one work area as Qt narrows it", right, false,
         QRectF(1280, 30, 1280, 770), moved, {{right, QRectF(1280, 0, 1280, 770)}, 1, false, false}},
        {"a window manager that announces no work area", left, true, QRectF(0, 30, 1280, 770),
         ReservedRoom{bottomPanel, {}, std::nullopt}, {{left, QRectF(0, 0, 1280, 770)}, 1, true, true}},
        {"not on X11: Qt's word alone", left, true, QRectF(0, 30, 1280, 770), std::nullopt,
         {{left, QRectF(0, 30, 1280, 770)}, 1, true, true}},
    };
    for (const Case& c : cases) {
        const ScreenAreas::Screen read =
            ScreenAreas::screenOf(c.frame, 1, c.primary, c.qtsAvailable, c.reserved, std::nullopt);
        const QRectF& free = read.sides.available;
        EXPECT_EQ(read, c.read) << c.why << ": free " << free.x() << "," << free.y() << " " << free.width() << "x"
                                << free.height() << (read.reserved ? ", reserved" : "");
    }
}

} // namespace
} // namespace ombrix
