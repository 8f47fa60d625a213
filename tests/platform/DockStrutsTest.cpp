/*
 * Checks how DockStruts turns a window's strut lists into strips against the edges of the whole
 * root screen, and how freeIn takes those strips off one monitor to leave its free rectangle. The
 * first test feeds partial and whole struts to DockStruts::of and compares the strips it returns.
 * The second builds strips with of and compares what freeIn leaves on a given monitor. Each test
 * runs a table of named cases, so a failure says which case broke.
 */
#include "platform/DockStruts.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using Edge = DockStruts::Edge;

// Two monitors of 1280 × 800 side by side, 2560 × 800 in all, as an X screen of two RandR monitors has them.
const QSize kRoot(2560, 800);
const QRect kFirst(0, 0, 1280, 800);
const QRect kSecond(1280, 0, 1280, 800);

// A strut as XFCE's panel sets it: only the strip on one edge, along its own monitor.
QList<quint32> partial(Edge edge, quint32 reach, quint32 start, quint32 end) {
    // Twelve values in the _NET_WM_STRUT_PARTIAL order: four reaches indexed by edge, then a start
    // and end pair for each edge, both inclusive pixels along that edge.
    QList<quint32> strut(12, 0);
    const int at = int(edge);
    strut[at] = reach;
    // For bottom, whose reach is at index 3, start and end land at 10 and 11.
    strut[4 + 2 * at] = start;
    strut[5 + 2 * at] = end;
    return strut;
}

TEST(DockStruts, ReadsEachStripAWindowReservesAgainstItsEdgeOfTheWholeScreen) {
    struct Case {
        const char* why;
        QList<quint32> partial;
        QList<quint32> whole;
        QList<DockStruts::Strip> strips;
    };
    // Worked: a bottom reach of 30 on the 800-high root starts at 800 − 30 = 770, and 1280..2559
    // inclusive is 1280 wide; a right reach of 48 starts at 2560 − 48 = 2512, and 100..699 is 600
    // high.
    const Case cases[] = {
        {"a bottom panel on the second monitor", partial(Edge::bottom, 30, 1280, 2559), {},
         {{Edge::bottom, QRect(1280, 770, 1280, 30)}}},
        {"a top panel on the first", partial(Edge::top, 24, 0, 1279), {}, {{Edge::top, QRect(0, 0, 1280, 24)}}},
        {"a side panel along part of the right edge", partial(Edge::right, 48, 100, 699), {},
         {{Edge::right, QRect(2512, 100, 48, 600)}}},
        {"the partial form wins over the old one", partial(Edge::bottom, 54, 1280, 2559), {0, 0, 0, 54},
         {{Edge::bottom, QRect(1280, 746, 1280, 54)}}},
        {"the old form reserves along the whole edge", {}, {0, 0, 30, 0}, {{Edge::top, QRect(0, 0, 2560, 30)}}},
        {"a short partial form reads as the old one", {0, 0, 30}, {0, 0, 30, 0},
         {{Edge::top, QRect(0, 0, 2560, 30)}}},
        {"no strut", {}, {}, {}},
        {"a strut of nothing", QList<quint32>(12, 0), {}, {}},
        {"a strip that ends before it starts", partial(Edge::bottom, 30, 2559, 1280), {}, {}},
        {"numbers past the screen end at its edge", partial(Edge::left, 0xFFFFFFFF, 0, 0xFFFFFFFF), {},
         {{Edge::left, QRect(0, 0, 2560, 800)}}},
    };
    // An empty list stands for a strut the window does not set.
    for (const Case& c : cases)
        EXPECT_EQ(DockStruts::of(c.partial, c.whole, kRoot), c.strips) << c.why;
}

TEST(DockStruts, LeavesFreeThePartOfEachMonitorNoPanelReaches) {
    const QList<DockStruts::Strip> bottomOfSecond = DockStruts::of(partial(Edge::bottom, 30, 1280, 2559), {}, kRoot);
    const QList<DockStruts::Strip> topOfFirst = DockStruts::of(partial(Edge::top, 24, 0, 1279), {}, kRoot);
    // The second monitor 600 high beside an 800-high first: its panel's strut reaches up from the screen's bottom.
    const QRect shortSecond(1280, 0, 1280, 600);
    // A reach of 227 up from the root's bottom at 800 ends 27 below this monitor's 600, so 573
    // stays free.
    const QList<DockStruts::Strip> aboveTheGap =
        DockStruts::of(partial(Edge::bottom, 200 + 27, 1280, 2559), {}, kRoot);
    struct Case {
        const char* why;
        QRect monitor;
        QList<DockStruts::Strip> strips;
        QRect free;
    };
    // In the every-edge case, left's 10 never reaches x 1280, right's 20 leaves width 1260, and
    // top 30 with bottom 40 leaves 800 − 70 = 730 starting at y 30.
    const Case cases[] = {
        {"the panel's own monitor", kSecond, bottomOfSecond, QRect(1280, 0, 1280, 770)},
        {"the other monitor stays whole", kFirst, bottomOfSecond, kFirst},
        {"each monitor its own panel", kFirst, bottomOfSecond + topOfFirst, QRect(0, 24, 1280, 776)},
        {"a monitor that ends above the screen's bottom", shortSecond, aboveTheGap, QRect(1280, 0, 1280, 573)},
        {"two panels on one edge: the deeper one", kSecond,
         bottomOfSecond + DockStruts::of(partial(Edge::bottom, 54, 2000, 2559), {}, kRoot), QRect(1280, 0, 1280, 746)},
        {"a panel on every edge", kSecond,
         DockStruts::of({10, 20, 30, 40, 0, 799, 0, 799, 1280, 2559, 1280, 2559}, {}, kRoot),
         QRect(1280, 30, 1260, 730)},
        {"a strip that would cover the monitor is passed over", kSecond,
         DockStruts::of(partial(Edge::left, 2560, 0, 799), {}, kRoot), kSecond},
        {"no panel", kSecond, {}, kSecond},
    };
    // freeIn gets only the monitor and the strips, so one strip list can be checked against each
    // monitor in turn.
    for (const Case& c : cases)
        EXPECT_EQ(DockStruts::freeIn(c.monitor, c.strips), c.free) << c.why;
}

} // namespace
} // namespace ombrix
