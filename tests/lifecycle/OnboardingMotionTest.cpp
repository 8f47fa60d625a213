/*
 * Checks the pure motion curves behind the onboarding pages, the landing icon, the check mark and
 * the confetti, each against its spring or its reduced-motion ease-out at chosen times. Page looks
 * pair a sideways offset with an opacity, so a change of page is one arriving and one leaving look
 * computed from the same direction flag and elapsed time. The confetti checks pin a fixed 70-piece
 * burst to its seed, then follow one piece through time and check that drawing leaves the painter
 * as it found it.
 */
#include "lifecycle/OnboardingMotion.h"
#include "lifecycle/Confetti.h"

#include "design/ToastAnimation.h"

#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ombrix {
namespace {

TEST(OnboardingMotion, PagesSlideFromTheirSideOnTheStepSpring) {
    const double slide = OnboardingMotion::slide;
    EXPECT_EQ(slide, 24);
    // At the start: the new page a slide away and unseen, the old one in place.
    EXPECT_EQ(OnboardingMotion::arriving(true, false, 0), (OnboardingMotion::Look{slide, 0}));
    EXPECT_EQ(OnboardingMotion::arriving(false, false, 0), (OnboardingMotion::Look{-slide, 0}));
    EXPECT_EQ(OnboardingMotion::leaving(true, false, 0), (OnboardingMotion::Look{0, 1}));
    // At rest: the new page in place, the old one gone to the other side.
    const double end = OnboardingMotion::stepDuration(false);
    EXPECT_EQ(OnboardingMotion::arriving(true, false, end), (OnboardingMotion::Look{0, 1}));
    // At rest a forward change has pushed the old page to -24, the side opposite its successor's
    // start.
    EXPECT_EQ(OnboardingMotion::leaving(true, false, end), (OnboardingMotion::Look{-slide, 0}));
    EXPECT_EQ(OnboardingMotion::leaving(false, false, end), (OnboardingMotion::Look{slide, 0}));
    // On the way, the spring's own curve.
    for (const double t : {0.02, 0.1, 0.2, 0.35}) {
        const double remaining = springRemaining(OmbTokens::Motion::step, t);
        EXPECT_NEAR(OnboardingMotion::step(false, t), 1 - remaining, 1e-12) << t;
        // The offset is the spring's remaining share of 24, so with remaining 0.5 the page sits 12
        // from its place.
        EXPECT_NEAR(OnboardingMotion::arriving(true, false, t).offset, slide * remaining, 1e-9) << t;
    }
    // Reduced: a 0.2 s ease-out of opacity alone.
    EXPECT_EQ(OnboardingMotion::stepDuration(true), 0.2);
    for (const double t : {0.0, 0.05, 0.1, 0.2, 0.5}) {
        // Progress is clamped: at 0.05 s it is easeOut(0.25), and from 0.2 s on it stays 1 rather
        // than easing past the end.
        const double p = t >= 0.2 ? 1 : easeOut(t / 0.2);
        EXPECT_EQ(OnboardingMotion::arriving(true, true, t).offset, 0) << t;
        EXPECT_NEAR(OnboardingMotion::arriving(false, true, t).opacity, p, 1e-12) << t;
        EXPECT_NEAR(OnboardingMotion::leaving(true, true, t).opacity, 1 - p, 1e-12) << t;
        EXPECT_EQ(OnboardingMotion::leaving(true, true, t).offset, 0) << t;
    }
}

TEST(OnboardingMotion, TheIconLandsAndTheMarkGrowsOnTheSuccessSpring) {
    // Look fields are scale, turn, drop and opacity; the full-motion start is small, tilted and
    // lowered, while the reduced start is in place but unseen.
    EXPECT_EQ(Landing::rest(false, false), (Landing::Look{0.4, -14, 30, 1}));
    EXPECT_EQ(Landing::rest(true, false), (Landing::Look{1, 0, 0, 1}));
    EXPECT_EQ(Landing::rest(false, true), (Landing::Look{1, 0, 0, 0}));
    EXPECT_EQ(Landing::at(false, 0), Landing::rest(false, false));
    EXPECT_EQ(Landing::at(false, Landing::duration(false)), Landing::rest(true, false));
    const double t = 0.1;
    const double remaining = springRemaining(OmbTokens::Motion::success, t);
    const Landing::Look look = Landing::at(false, t);
    // Each field closes its gap to rest by the spring: the scale runs from 1 - 0.6 = 0.4 at
    // remaining 1 to 1 at remaining 0.
    EXPECT_NEAR(look.scale, 1 - 0.6 * remaining, 1e-12);
    EXPECT_NEAR(look.turn, -14 * remaining, 1e-12);
    EXPECT_NEAR(look.drop, 30 * remaining, 1e-12);
    // The success spring overshoots: the icon grows past its size on the way.
    bool overshoots = false;
    // Sampled every 0.01 s; one sample above 1.01 is enough to show the overshoot.
    for (double at = 0; at < Landing::duration(false); at += 0.01)
        overshoots = overshoots || Landing::at(false, at).scale > 1.01;
    EXPECT_TRUE(overshoots);
    // Reduced: a fade over 0.2 s, nothing moves.
    EXPECT_EQ(Landing::duration(true), 0.2);
    EXPECT_EQ(Landing::at(true, 0.1).scale, 1);
    // Halfway through the 0.2 s fade, so the opacity is easeOut(0.5).
    EXPECT_NEAR(Landing::at(true, 0.1).opacity, easeOut(0.5), 1e-12);

    EXPECT_EQ(OnboardingMotion::mark(false, 0), (OnboardingMotion::Mark{0.3, 0}));
    EXPECT_EQ(OnboardingMotion::mark(false, OnboardingMotion::markDuration(false)), (OnboardingMotion::Mark{1, 1}));
    EXPECT_NEAR(OnboardingMotion::mark(false, t).scale, 1 - 0.7 * remaining, 1e-12);
    EXPECT_EQ(OnboardingMotion::mark(true, 0.05).scale, 1);
    // 0.05 s of a 0.2 s fade gives easeOut(0.25).
    EXPECT_NEAR(OnboardingMotion::mark(true, 0.05).opacity, easeOut(0.25), 1e-12);
}

TEST(Confetti, IsTheSameBurstOnEveryRun) {
    const QList<Confetti::Bit>& bits = Confetti::bits();
    ASSERT_EQ(bits.size(), 70);
    // The same reference on every call, so the burst is built once and reused.
    EXPECT_EQ(&bits, &Confetti::bits());
    QSet<int> colors;
    for (const Confetti::Bit& bit : bits) {
        // Angles stay within 1.1 rad either side of straight up (-π/2, as y grows downward).
        EXPECT_GE(bit.angle, -std::numbers::pi / 2 - 1.1);
        EXPECT_LT(bit.angle, -std::numbers::pi / 2 + 1.1);
        EXPECT_GE(bit.speed, 260);
        EXPECT_LT(bit.speed, 580);
        EXPECT_GE(bit.spin, -6);
        EXPECT_LT(bit.spin, 6);
        EXPECT_TRUE(bit.size == 6 || bit.size == 9);
        colors.insert(bit.color);
    }
    // All five colour indices must occur among the 70 pieces.
    EXPECT_EQ(colors, (QSet<int>{0, 1, 2, 3, 4}));
    const QList<quint32> hexes{0xFFF1B8, 0xFF8FC8, 0xB8F36B, 0x4FD9A0, 0x3FB8E8};
    ASSERT_EQ(Confetti::colors().size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Confetti::colors()[i], (OmbColor{hexes[i], 1}));

    // The first piece follows from the seed: five draws of the generator, in order.
    quint64 state = 0x4F4D42;
    const auto draw = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 31 bits of the state over 2^31 give a value in [0, 1).
        return double(state >> 33) / 2147483648.0;
    };
    // The five draws must come in this order, angle, speed, spin, size, colour, or the first piece
    // would not match.
    const double angle = (draw() - 0.5) * 2.2 - std::numbers::pi / 2;
    const double speed = draw() * 320 + 260;
    const double spin = (draw() - 0.5) * 12;
    const double size = draw() < 0.5 ? 6 : 9;
    const int color = int(draw() * 5) % 5;
    EXPECT_EQ(bits[0], (Confetti::Bit{angle, speed, spin, size, color}));
}

TEST(Confetti, FliesUpAndFallsBackOnlyWithinItsTime) {
    const QSizeF canvas(532, 623);
    // Pieces exist only from 0 up to but not including 2.6 s, so both ends and later times are
    // empty.
    for (const double t : {-0.01, 2.6, 3.0, 10.0})
        EXPECT_TRUE(Confetti::pieces(canvas, t).isEmpty()) << t;
    const auto start = Confetti::pieces(canvas, 0);
    ASSERT_EQ(start.size(), 70);
    for (const auto& piece : start) {
        // Every piece starts at the horizontal centre, 532 / 2 = 266, and 30% down, 186.9.
        EXPECT_EQ(piece.centre, QPointF(266, 623 * 0.3));
        EXPECT_EQ(piece.opacity, 1);
        EXPECT_EQ(piece.turn, 0);
    }
    const auto later = Confetti::pieces(canvas, 1.3);
    const Confetti::Bit& bit = Confetti::bits()[7];
    // At 1.3 s, half of the 2.6 s life, the opacity is 0.5.
    EXPECT_DOUBLE_EQ(later[7].opacity, 0.5);
    EXPECT_NEAR(later[7].centre.x(), 266 + 1.3 * std::cos(bit.angle) * bit.speed, 1e-9);
    // The fall is 520 t²; 1.69 is 1.3 squared.
    EXPECT_NEAR(later[7].centre.y(), 623 * 0.3 + 1.3 * std::sin(bit.angle) * bit.speed + 520 * 1.69, 1e-9);
    EXPECT_NEAR(later[7].turn, 1.3 * bit.spin, 1e-12);

    // Each piece is drawn on its own saved state: the painter comes back as it was.
    QImage image(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // A non-default opacity and transform make any state left behind by the drawing visible.
    painter.setOpacity(0.8);
    painter.translate(3, 4);
    const QTransform before = painter.transform();
    Confetti::draw(painter, canvas, 0.35);
    EXPECT_EQ(painter.transform(), before);
    EXPECT_DOUBLE_EQ(painter.opacity(), 0.8);
    painter.end();
    int painted = 0;
    // Every second pixel each way, about 83,000 samples, of which more than 100 must carry ink.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            painted += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(painted, 100);
}

} // namespace
} // namespace ombrix
