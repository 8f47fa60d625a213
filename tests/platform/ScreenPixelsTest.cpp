#include "platform/ScreenPixels.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// A tray host says where its icon was clicked in the X server's pixels. On a screen Qt scales, a point taken as it
// comes lands at the scale times the icon's place: what opens beside it opens far from the icon, or off the screen.
TEST(ScreenPixels, AHostsPointLandsOnTheIconAtEveryScale) {
    // The icon's place on a 1280 × 800 screen as Qt has it, and as the X server has it at each scale.
    const struct {
        const char* where;
        QPointF icon;
    } icons[] = {
        {"left of a top panel", QPointF(40, 12)},     {"centre of a top panel", QPointF(640, 12)},
        {"right of a top panel", QPointF(1256, 12)},  {"left of a bottom panel", QPointF(40, 788)},
        {"centre of a bottom panel", QPointF(640, 788)}, {"right of a bottom panel", QPointF(1256, 788)},
    };
    for (const double scale : {1.0, 1.25, 2.0}) {
        const ScreenPixels::Screen screen{QRectF(0, 0, 1280, 800), scale};
        EXPECT_EQ(ScreenPixels::inPixels(screen), QRectF(0, 0, 1280 * scale, 800 * scale));
        for (const auto& icon : icons) {
            SCOPED_TRACE(std::string(icon.where) + " at " + std::to_string(scale));
            const QPointF sent = icon.icon * scale;
            EXPECT_EQ(ScreenPixels::toQt(sent, screen), icon.icon);
            EXPECT_EQ(ScreenPixels::toQt(sent, QList<ScreenPixels::Screen>{screen}), icon.icon);
            // And what the program tells the window system of that place is where the host clicked.
            EXPECT_EQ(ScreenPixels::toPixels(icon.icon, screen), sent);
        }
    }
}

// Screens scaled each by its own ratio (QT_SCREEN_SCALE_FACTORS): Qt keeps each screen's corner where the X server
// has it, so a point is read by the ratio of the screen whose pixels hold it.
TEST(ScreenPixels, APointIsReadByTheScreenThatHoldsIt) {
    // A laptop's 2560 × 1600 panel at 2x, and a 1600 × 1000 screen at 1.25 right of it.
    const ScreenPixels::Screen laptop{QRectF(0, 0, 1280, 800), 2};
    const ScreenPixels::Screen right{QRectF(2560, 0, 1280, 800), 1.25};
    const QList<ScreenPixels::Screen> screens{laptop, right};
    EXPECT_EQ(ScreenPixels::inPixels(right), QRectF(2560, 0, 1600, 1000));
    const struct {
        const char* why;
        QPointF sent;
        QPointF expected;
    } cases[] = {
        {"on the laptop", QPointF(2400, 1580), QPointF(1200, 790)},
        {"on the right screen: its corner stays", QPointF(3360, 985), QPointF(3200, 788)},
        {"the right screen's first column", QPointF(2560, 10), QPointF(2560, 8)},
        {"the laptop's bottom edge, past its last row", QPointF(1000, 1600), QPointF(500, 800)},
        {"on no screen: read as the first screen's", QPointF(3000, 1400), QPointF(1500, 700)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenPixels::toQt(c.sent, screens), c.expected) << c.why;
    EXPECT_EQ(ScreenPixels::toQt(QPointF(30, 40), QList<ScreenPixels::Screen>{}), QPointF(30, 40))
        << "no screen: as given";
}

} // namespace
} // namespace ombrix
