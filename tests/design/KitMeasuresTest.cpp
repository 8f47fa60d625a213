/*
 * Tests KitMeasures' pure arithmetic without any widget: candy bar fill widths, the shuttle and
 * breath curves and the breath opacity, the icon sprite and cell size per point size, meter
 * shares, and the pressed opacity and scale.
 */
#include "design/KitMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace ombrix {
namespace {

// The fill is share × width clamped to [0, width]. Negative or NaN shares give 0. A small positive
// share is raised to 6 (0.01 × 300 = 3 becomes 6) but never past the width (0.01 of 4 gives 4).
TEST(KitMeasures, CandyFillShowsASliverAndNeverOverflows) {
    const struct {
        double share;
        qreal width;
        qreal filled;
    } cases[] = {{0, 300, 0},
                 {-0.3, 300, 0},
                 {0.01, 300, 6},
                 {0.5, 300, 150},
                 {1.5, 300, 300},
                 {0.01, 4, 4},
                 {std::numeric_limits<double>::quiet_NaN(), 300, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(KitMeasures::candyFilled(c.share, c.width), c.filled) << c.share << " of " << c.width;
    EXPECT_EQ(KitMeasures::candyHeight, 6);
}

TEST(KitMeasures, ShuttleSwingsBetweenTheEndsAndTheBreathAtHalfThePace) {
    EXPECT_DOUBLE_EQ(KitMeasures::candyShuttle(0), 0.5);
    // The shuttle's left edge at t = 0 is 0.36 of the width: (1 - 0.28) × 0.5.
    EXPECT_NEAR((1 - KitMeasures::candyShuttleWidth) * KitMeasures::candyShuttle(0), 0.36, 1e-12);
    // The period is 2π / 2.2 ≈ 2.856. The shuttle reaches 1 at a quarter period and 0 at three
    // quarters. The breath first reaches 1 at half a period.
    const double period = 2 * std::numbers::pi / 2.2;
    EXPECT_NEAR(KitMeasures::candyShuttle(period / 4), 1, 1e-12);
    EXPECT_NEAR(KitMeasures::candyShuttle(3 * period / 4), 0, 1e-12);
    EXPECT_NEAR(KitMeasures::candyBreath(period / 2), 1, 1e-12);
    // Breath opacity maps a breath of 0 to 0.35 and 1 to full opacity.
    EXPECT_NEAR(KitMeasures::candyBreathOpacity(0), 0.35, 1e-12);
    EXPECT_NEAR(KitMeasures::candyBreathOpacity(1), 1, 1e-12);
}

TEST(KitMeasures, IconTakesTheFaceFrom64PointsAndRoundsItsCells) {
    const struct {
        qreal size;
        bool face;
        int cell;
        QSizeF drawn;
    } cases[] = {{96, true, 3, {63, 54}},  {64, true, 2, {42, 36}},  {63, false, 4, {44, 44}},
                 {48, false, 3, {33, 33}}, {16, false, 1, {11, 11}}, {4, false, 1, {11, 11}}};
    for (const auto& c : cases) {
        const KitMeasures::IconSprite icon = KitMeasures::iconSprite(c.size);
        EXPECT_EQ(icon.sprite == Pixels::face(), c.face) << c.size;
        EXPECT_EQ(icon.cell, c.cell) << c.size;
        EXPECT_EQ(icon.drawn, c.drawn) << c.size;
    }
    // Inks of the icon: the brand's and the light palette's, whatever the appearance.
    EXPECT_EQ(KitMeasures::iconInks().value(QStringLiteral("o")), OmbTokens::light.paper.color());
    EXPECT_EQ(KitMeasures::iconInks().value(QStringLiteral("w")), OmbTokens::light.card.color());
    // "." has no ink in the map.
    EXPECT_FALSE(KitMeasures::iconInks().contains(QStringLiteral(".")));
}

TEST(KitMeasures, MeterAndPressLooks) {
    const struct {
        double value;
        double share;
    } cases[] = {{0.5, 0.5},
                 {1.7, 1},
                 {-0.2, 0},
                 {std::numeric_limits<double>::infinity(), 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(KitMeasures::meterShare(c.value), c.share) << c.value;
    EXPECT_EQ(KitMeasures::pressedOpacity(true), 0.65);
    // Only a press with motion allowed scales, to 0.992; reduced motion or no press keeps scale 1.
    EXPECT_EQ(KitMeasures::pressedScale(true, false), 0.992);
    EXPECT_EQ(KitMeasures::pressedScale(true, true), 1);
    EXPECT_EQ(KitMeasures::pressedScale(false, false), 1);
}

} // namespace
} // namespace ombrix
