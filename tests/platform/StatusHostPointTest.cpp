#include "platform/StatusHostPoint.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace ombrix {
namespace {

// waybar's own clicks (a 26-px bar at the top, the icon at 1229..1241) came as (3, 4), (3, 22), (15, 4), (15, 22);
// GNOME, Plasma and XFCE give the screen position.
TEST(StatusHostPoint, APointInsideAWidgetOfWaybarsIsNoScreenPosition) {
    const struct {
        const char* why;
        QPoint given;
        const char* host;
        std::optional<QPoint> expected;
    } cases[] = {
        {"waybar, inside its widget", QPoint(3, 4), "waybar", std::nullopt},
        {"waybar, the widget's far corner", QPoint(15, 22), "waybar", std::nullopt},
        {"waybar, a thick bar's widget", QPoint(40, 63), "waybar", std::nullopt},
        {"waybar's later releases: a screen position", QPoint(1235, 13), "waybar", QPoint(1235, 13)},
        {"waybar, a bottom bar's screen position", QPoint(20, 787), "waybar", QPoint(20, 787)},
        {"waybar, a left bar's screen position lower down", QPoint(13, 400), "waybar", QPoint(13, 400)},
        {"waybar, a screen left of the origin", QPoint(-1100, 13), "waybar", QPoint(-1100, 13)},
        {"a host that does not know", QPoint(0, 0), "xfce4-panel", std::nullopt},
        {"waybar that does not know", QPoint(0, 0), "waybar", std::nullopt},
        {"XFCE's icon", QPoint(1199, 13), "xfce4-panel", QPoint(1199, 13)},
        {"a tray in the top-left corner", QPoint(12, 12), "xfce4-panel", QPoint(12, 12)},
        {"an unknown host in the corner", QPoint(12, 12), "", QPoint(12, 12)},
        {"a name that only starts like it", QPoint(3, 4), "waybar-helper", QPoint(3, 4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusHostPoint::onScreen(c.given, QString::fromLatin1(c.host)), c.expected) << c.why;
}

// XFCE's panel under XFCE's "Window Scaling" counts in GTK's pixels: (1155, 12) for a click at (2310, 24) at scale
// 2. Other hosts count in the server's pixels whatever GTK's scale, which is not even asked for them.
TEST(StatusHostPoint, AGtkScaledHostsPointIsMultipliedBackByGtksScale) {
    const struct {
        const char* host;
        int gtkScale;
        QPoint given;
        QPointF expected;
    } cases[] = {
        {"panel-2-systray", 2, QPoint(1155, 12), QPointF(2310, 24)},
        {"panel-2-systray", 1, QPoint(2310, 24), QPointF(2310, 24)},
        {"panel-7-systray", 3, QPoint(-400, 260), QPointF(-1200, 780)},
        // The system keeps 15 bytes of a program's name.
        {"panel-12-systra", 2, QPoint(1155, 12), QPointF(2310, 24)},
        {"panel-123-systr", 2, QPoint(1155, 12), QPointF(2310, 24)},
        {"xfce4-panel", 2, QPoint(1155, 12), QPointF(2310, 24)},
        {"panel-2-clock", 2, QPoint(2310, 24), QPointF(2310, 24)},
        {"panel-2-systra", 2, QPoint(2310, 24), QPointF(2310, 24)},
        {"panel-x-systray", 2, QPoint(2310, 24), QPointF(2310, 24)},
        {"plasmashell", 2, QPoint(2310, 24), QPointF(2310, 24)},
        {"gnome-shell", 2, QPoint(2310, 24), QPointF(2310, 24)},
        {"waybar", 2, QPoint(2310, 24), QPointF(2310, 24)},
        {"", 2, QPoint(2310, 24), QPointF(2310, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " at " + std::to_string(c.gtkScale));
        bool asked = false;
        const auto gtkScale = [&] {
            asked = true;
            return c.gtkScale;
        };
        const QString host = QString::fromLatin1(c.host);
        EXPECT_EQ(StatusHostPoint::inServerPixels(c.given, host, gtkScale), c.expected);
        EXPECT_EQ(asked, StatusHostPoint::countsInGtkPixels(host));
    }
}

TEST(StatusHostPoint, ReadsAProcesssProgramName) {
    // The kernel keeps the first 15 bytes of the executable's name.
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
    EXPECT_EQ(StatusHostPoint::programOf(quint32(getpid())), own);
    // No process has this number: the highest the kernel hands out is far lower.
    EXPECT_EQ(StatusHostPoint::programOf(0xFFFFFFF0u), QString());
}

} // namespace
} // namespace ombrix
