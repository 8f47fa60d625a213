#include "platform/ReservedRoom.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using Edge = DockStruts::Edge;

// Two monitors of 1280 × 800 side by side, 2560 × 800 in all, as an X screen of two RandR monitors has them.
const QSize kScreen(2560, 800);

// A strut as XFCE's panel sets it: only the strip at the bottom, along the second monitor.
QList<DockStruts::Strip> bottomPanel(quint32 reach) {
    QList<quint32> strut(12, 0);
    strut[int(Edge::bottom)] = reach;
    strut[10] = 1280;
    strut[11] = 2559;
    return DockStruts::of(strut, {}, kScreen);
}

TEST(ReservedRoom, ReadsTheWorkAreasFourNumbersToAMonitor) {
    struct Case {
        const char* why;
        QList<quint32> values;
        QList<QRect> areas;
    };
    const Case cases[] = {
        {"GNOME's bar of 64 pixels on the first of two monitors", {0, 64, 2048, 1472, 2048, 0, 2048, 1536},
         {QRect(0, 64, 2048, 1472), QRect(2048, 0, 2048, 1536)}},
        {"numbers short of a monitor say nothing of it", {0, 32, 1280, 768, 1280, 0}, {QRect(0, 32, 1280, 768)}},
        {"an empty area says nothing", {0, 32, 0, 768}, {}},
        {"none published", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReservedRoom::workAreasOf(c.values), c.areas) << c.why;
}

// Each monitor is narrowed by the work area that lies on it and by the strips that reach into it, never widened.
TEST(ReservedRoom, LeavesFreeWhatTheStrutsAndTheMonitorsWorkAreaLeave) {
    const QRect first(0, 0, 1280, 800);
    const QRect second(1280, 0, 1280, 800);
    const QList<QRect> gnomesBar{QRect(0, 32, 1280, 768), second};
    struct Case {
        const char* why;
        ReservedRoom room;
        QRect monitor;
        QRect free;
    };
    const Case cases[] = {
        {"GNOME's bar at the top of the first", {{}, gnomesBar}, first, QRect(0, 32, 1280, 768)},
        {"the second, whole by its own area", {{}, gnomesBar}, second, second},
        {"areas listed in another order than the monitors", {{}, {second, QRect(0, 32, 1280, 768)}}, first,
         QRect(0, 32, 1280, 768)},
        {"an area wider than its monitor widens nothing", {{}, {QRect(-10, 32, 1300, 900)}}, first,
         QRect(0, 32, 1280, 768)},
        {"an area outside every monitor", {{}, {QRect(4000, 0, 100, 100)}}, first, first},
        {"a dock's strut and a work area, both", {bottomPanel(30), {QRect(1280, 20, 1280, 780)}}, second,
         QRect(1280, 20, 1280, 750)},
        {"a dock's strut alone", {bottomPanel(30), {}}, second, QRect(1280, 0, 1280, 770)},
        {"nothing reserved", {}, second, second},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.room.freeIn(c.monitor), c.free) << c.why;
}

// Qt keeps a scaled screen's corner where the X server has it and divides the rest by the screen's ratio; the free
// part comes back in Qt's coordinates of that screen, without the point a panel ends in. So does the part of each
// monitor inside the window manager's one work area, as Qt gives it for the monitor's available geometry.
TEST(ReservedRoom, GivesTheFreePartInQtsCoordinatesOfAScaledScreen) {
    const ReservedRoom panel54{bottomPanel(54), {}};
    const ReservedRoom panel27{bottomPanel(27), {}};
    // GNOME's bar at 2x on the second monitor: 64 pixels, 32 points; at 1.25, 51.2 points, of which the 52nd is taken.
    const ReservedRoom bar64{{}, {QRect(1280, 64, 1280, 736)}};
    // The window manager's work area of a 54-pixel panel along the bottom of the whole X screen.
    const ReservedRoom announced54{{}, {}, QRect(0, 0, 2560, 746)};
    struct Case {
        const char* why;
        ScreenPixels::Screen screen;
        ReservedRoom room;
        QRectF free;
        // The window manager's work area is read (`announcedIn`), not the struts and the monitors' areas.
        bool announced = false;
    };
    const Case cases[] = {
        {"unscaled", {QRectF(1280, 0, 1280, 800), 1}, panel54, QRectF(1280, 0, 1280, 746)},
        {"scaled by 2", {QRectF(1280, 0, 640, 400), 2}, panel54, QRectF(1280, 0, 640, 373)},
        {"a panel of an odd height at 2", {QRectF(1280, 0, 640, 400), 2}, panel27, QRectF(1280, 0, 640, 386)},
        {"scaled by 1.25", {QRectF(1280, 0, 1024, 640), 1.25}, panel54, QRectF(1280, 0, 1024, 596)},
        {"the other monitor, whole", {QRectF(0, 0, 640, 400), 2}, panel54, QRectF(0, 0, 640, 400)},
        {"a work area scaled by 2", {QRectF(1280, 0, 640, 400), 2}, bar64, QRectF(1280, 32, 640, 368)},
        {"a work area scaled by 1.25", {QRectF(1280, 0, 1024, 640), 1.25}, bar64, QRectF(1280, 52, 1024, 588)},
        {"the window manager's", {QRectF(1280, 0, 1280, 800), 1}, announced54, QRectF(1280, 0, 1280, 746), true},
        {"the window manager's on the other monitor", {QRectF(0, 0, 640, 400), 2}, announced54,
         QRectF(0, 0, 640, 373), true},
        {"the window manager's scaled by 1.25", {QRectF(1280, 0, 1024, 640), 1.25}, announced54,
         QRectF(1280, 0, 1024, 596), true},
        {"none announced", {QRectF(1280, 0, 1280, 800), 1}, panel54, QRectF(1280, 0, 1280, 800), true},
        {"an announced area off the monitor leaves it whole", {QRectF(1280, 0, 1280, 800), 1},
         {{}, {}, QRect(0, 0, 1280, 800)}, QRectF(1280, 0, 1280, 800), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.announced ? c.room.announcedIn(c.screen) : c.room.freeIn(c.screen), c.free) << c.why;
}

TEST(ReservedRoom, ReadsTheWindowManagersWorkAreaOfTheDesktopOnShow) {
    const QList<quint32> twoDesktops{0, 0, 2560, 770, 0, 30, 2560, 770};
    struct Case {
        const char* why;
        QList<quint32> values;
        quint32 desktop;
        std::optional<QRect> area;
    };
    const Case cases[] = {
        {"the first desktop", twoDesktops, 0, QRect(0, 0, 2560, 770)},
        {"the second desktop", twoDesktops, 1, QRect(0, 30, 2560, 770)},
        {"a desktop the list says nothing of: the first one's", twoDesktops, 2, QRect(0, 0, 2560, 770)},
        {"numbers short of an area", {0, 0, 2560}, 0, std::nullopt},
        {"none announced", {}, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReservedRoom::screenWorkAreaOf(c.values, c.desktop), c.area) << c.why;
}

} // namespace
} // namespace ombrix
