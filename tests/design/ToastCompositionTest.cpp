/*
 * Tests Toast::compose, which turns a style and a screen scale into layers: a pill-shaped stage, a
 * sprite, a caption, one layer per visible title letter and an optional button. It also tests the
 * timed animations that Toast::arrive and Toast::leave attach to those layers, each sampled with
 * at(time). The expected geometry is rebuilt here from constants: a 52-point-high pill with a
 * 26-point margin on every side, then text after the sprite, content as the wider of title and
 * caption, the button and the right inset. Title widths come from TitleFont, so the checks follow
 * whatever fonts are installed.
 */
#include "design/OmbTokens.h"
#include "design/Pixels.h"
#include "design/TitleFont.h"
#include "design/Toast.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrix {
namespace {

using Property = ToastLayer::Property;

// The title's line width rounded up to whole points, the figure the pill's content width is
// compared against.
double titleWidth(const QString& title) { return std::ceil(TitleFont::line(TitleFont::letters(title)).width()); }

TEST(ToastComposition, SizesAndPlacesThePillItsSpriteTextAndButton) {
    struct Case {
        const char* name;
        Toast::Style style;
        double spriteSide;
        double textX;
        double rightInset;
    };
    // For plain, textX is 15 inset + 22 sprite + 11 gap = 48. With an action the right inset drops
    // from 20 to 13, and the button brings its own 11-point gap.
    const Case cases[] = {
        {"plain", {"ALL GOOD", "Claude has room again", Pixels::calm(), Toast::calmInk()}, 22, 15 + 22 + 11, 20},
        {"action", {"LOW", "12% left", Pixels::soon(), Toast::soonInk(), "Move"}, 22, 48, 13},
        // No rows: the sprite is nothing and the text starts 37 points into the pill.
        {"no sprite", {"HI", "a caption", {}, Toast::calmInk()}, 0, 37, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Toast::Composition composition = Toast::compose(c.style, 2);
        ASSERT_TRUE(composition.captionInPill);
        const double content = std::max(titleWidth(c.style.title), composition.caption.frame.width());
        const double button = composition.button ? composition.button->frame.width() + 11 : 0;
        // For example, textX 48, content 100 and no button with inset 20 give a pill 168 points
        // wide.
        const double pillWidth = c.textX + content + button + c.rightInset;

        // The 26-point margin on both sides adds 52 to the width. The height is 52 + 52 = 104.
        EXPECT_DOUBLE_EQ(composition.size.width(), pillWidth + 52);
        EXPECT_DOUBLE_EQ(composition.size.height(), 104);
        EXPECT_EQ(composition.stage.frame, QRectF(26, 26, pillWidth, 52));
        EXPECT_EQ(composition.stage.anchor, QPointF(0.5, 1));
        EXPECT_DOUBLE_EQ(composition.radius, 26);
        EXPECT_DOUBLE_EQ(composition.rimWidth, 0.5);
        EXPECT_EQ(composition.fill, OmbTokens::House::pill.color());

        // The sprite is centred vertically in the 52-point pill: a 22-point sprite sits at (15,
        // 15). A zero-sized one collapses to the point (26, 26).
        const double inset = (52 - c.spriteSide) / 2;
        EXPECT_EQ(composition.sprite.frame, QRectF(inset, 26 - c.spriteSide / 2, c.spriteSide, c.spriteSide));
        EXPECT_TRUE(composition.sprite.nearest);
        EXPECT_EQ(composition.sprite.contents.isNull(), c.spriteSide == 0);
        if (!composition.sprite.contents.isNull()) {
            // A sprite's contents are 11 × 11 pixels, whatever its 22-point frame.
            EXPECT_EQ(composition.sprite.contents.size(), QSize(11, 11));
        }

        EXPECT_DOUBLE_EQ(composition.caption.frame.x(), c.textX);
        EXPECT_DOUBLE_EQ(composition.caption.contentsScale, 2);
        // An 11.5-point caption, whatever the screen's dots per inch.
        EXPECT_GE(composition.caption.frame.height(), 12);
        EXPECT_LE(composition.caption.frame.height(), 16);
        ASSERT_FALSE(composition.letters.isEmpty());
        EXPECT_DOUBLE_EQ(composition.letters.first().frame.x(), c.textX);
        // Every letter sits on one baseline: equal bottoms for equal descents.
        for (const ToastLayer& letter : composition.letters)
            EXPECT_DOUBLE_EQ(letter.frame.bottom(), composition.letters.first().frame.bottom());
        // The caption hangs below the title.
        EXPECT_LT(composition.caption.frame.bottom(), composition.letters.first().frame.bottom());

        EXPECT_EQ(composition.button.has_value(), c.style.action.has_value());
        if (composition.button) {
            const auto& b = *composition.button;
            // The button is 26 high and 13 from the top, so it is centred in the 52-point pill,
            // and its right edge is 13 points in from the pill's. Its label starts 11 in, and the
            // width is label + 22, leaving 11 points on each side.
            EXPECT_EQ(b.frame, QRectF(pillWidth - 13 - b.frame.width(), 13, b.frame.width(), 26));
            EXPECT_DOUBLE_EQ(b.radius, 13);
            EXPECT_DOUBLE_EQ(b.label.frame.x(), 11);
            EXPECT_DOUBLE_EQ(b.frame.width(), b.label.frame.width() + 22);
            EXPECT_EQ(b.colours.size(), 3);
        }
    }
}

TEST(ToastComposition, PixelLettersAreSharpAtTheScreenScaleAndFallbackLettersBlownUpFromOne) {
    // "A中 B" cuts into A, 中, space and B. With no layer for the space, the three layers map to
    // letters 0, 1 and 3.
    const Toast::Style style{"A\u4e2d B", "", Pixels::out(), Toast::outInk()};
    const Toast::Composition composition = Toast::compose(style, 2);
    const auto letters = TitleFont::letters(style.title);
    const auto line = TitleFont::line(letters);
    const auto positions = TitleFont::positions(line);
    // The space has no layer.
    ASSERT_EQ(composition.letters.size(), 3);
    // Pixel letters are drawn at the screen scale of 2. The fallback 中 is drawn at scale 1 and
    // enlarged.
    const double scales[] = {2, 1, 2};
    const int drawn[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        const ToastLayer& layer = composition.letters[i];
        EXPECT_DOUBLE_EQ(layer.contentsScale, scales[i]) << i;
        EXPECT_TRUE(layer.nearest);
        // Bitmap width in pixels is ceil(frame width × scale), so fallback bitmaps stay half the
        // size.
        EXPECT_EQ(layer.contents.width(), int(std::ceil(layer.frame.width() * scales[i]))) << i;
        const int offset = letters[drawn[i]].offset;
        // Each layer's x, measured from the first layer, is the letter's line position rounded to
        // a whole point.
        EXPECT_DOUBLE_EQ(layer.frame.x() - composition.letters[0].frame.x(), std::round(positions.value(offset))) << i;
    }
}

TEST(ToastComposition, VeryLongTextMakesABoundedToastWithoutGiantImages) {
    QString title;
    QString caption;
    for (int i = 0; i < 800; ++i) {
        title += QStringLiteral("Ab \u4e2d\U0001F600\u0639");
        caption += QStringLiteral("caption \u0639\u0631\u0628\u064a \U0001F680 ");
    }
    const Toast::Style style{title, caption, Pixels::waiting(), Toast::calmInk(), caption};
    const Toast::Composition composition = Toast::compose(style, 2);
    // 800 repeats of mixed text must still give a toast under 4400 points wide, with the caption
    // at most 2048 points.
    EXPECT_LT(composition.size.width(), 4400);
    EXPECT_LE(composition.caption.frame.width(), 2048);
    for (const ToastLayer& letter : composition.letters)
        EXPECT_LT(letter.frame.x(), composition.stage.frame.width());
    const auto image = Toast::render(style, 2);
    ASSERT_TRUE(image);
    // The rendered image is the composition size times scale 2: 104 × 2 = 208 pixels high.
    EXPECT_EQ(image->size(), QSize(int(std::ceil(composition.size.width() * 2)), 208));
}

TEST(ToastComposition, ACaptionWhoseBitmapCannotBeMadeIsLeftOutAndThePillSizedOnTheTitle) {
    // At this scale a caption some 200 points wide needs more pixels than a bitmap can have.
    const Toast::Style style{"", QString(40, QChar('W')), {}, Toast::calmInk()};
    // About 200 points of caption at scale 200 is roughly 40,000 pixels wide, beyond what a bitmap
    // can hold.
    const Toast::Composition composition = Toast::compose(style, 200);
    EXPECT_FALSE(composition.captionInPill);
    EXPECT_TRUE(composition.caption.contents.isNull());
    // 37 is the text start with no sprite, plus a title width of 0 for the empty title, plus the
    // 20-point right inset.
    EXPECT_DOUBLE_EQ(composition.stage.frame.width(), 37 + 0 + 20);
}

TEST(ToastAnimation, SpringsAndCurvesStartAtTheirStartAndEndAtTheirEnd) {
    const OmbSpring arrival = OmbTokens::Motion::arrival;
    // A spring from 0.92 to 1 that starts at time 5.
    const ToastAnimation spring = ToastAnimation::springing(arrival, 0.92, 1, 5);
    EXPECT_NEAR(spring.duration, springSettling(arrival), 1e-12);
    EXPECT_GT(spring.duration, 0.4);
    EXPECT_LT(spring.duration, 1.0);
    struct Case {
        ToastAnimation animation;
        double time;
        double expected;
        double tolerance;
    };
    const ToastAnimation easeOutFade = ToastAnimation::basic(0, 1, 1, 0.2, ToastAnimation::Timing::easeOut);
    const ToastAnimation easeInFade = ToastAnimation::basic(1, 0, 1, 0.2, ToastAnimation::Timing::easeIn);
    const Case cases[] = {
        {spring, 4, 0.92, 0}, // before it begins: its start value
        {spring, 5, 0.92, 0},
        {spring, 5 + spring.duration - 1e-9, 1, 0.08 * 0.001 + 1e-9}, // settled within a thousandth of the step
        {spring, 5 + 0.2, 1 - 0.08 * springRemaining(arrival, 0.2), 1e-12},
        {easeOutFade, 1.1, 1 - 0.5, 0.5}, // ahead of linear
        {easeOutFade, 1.2, 1, 1e-9},
        {easeInFade, 1.0, 1, 0},
        {easeInFade, 1.2, 0, 1e-9},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.animation.valueAt(c.time), c.expected, c.tolerance) << c.time;
    EXPECT_GT(easeOut(0.5), 0.5);
    EXPECT_LT(easeIn(0.5), 0.5);
    // The arrival overshoots its end a little before it settles.
    double peak = 0;
    // Sampled every millisecond across the spring to find its highest value.
    for (double t = 0; t < spring.duration; t += 0.001)
        peak = std::max(peak, spring.valueAt(5 + t));
    EXPECT_GT(peak, 1);
    EXPECT_LT(peak, 1.01);
}

// Composes a fixed toast, three letters and a caption at scale 2, and starts its arrival at time
// 100.
Toast::Composition arrived(bool reduceMotion) {
    Toast::Composition composition = Toast::compose({"ABC", "caption", Pixels::calm(), Toast::calmInk()}, 2);
    Toast::arrive(composition, 100, reduceMotion);
    return composition;
}

TEST(ToastAnimation, ArrivalDropsGrowsAndFadesTheStageThenPopsTheSpriteAndLetters) {
    const Toast::Composition composition = arrived(false);
    ASSERT_EQ(composition.letters.size(), 3);
    // Before the start every layer shows its start state.
    const auto stage = composition.stage.at(99);
    EXPECT_DOUBLE_EQ(stage.scale, 0.92);
    EXPECT_DOUBLE_EQ(stage.translationY, 12);
    EXPECT_DOUBLE_EQ(stage.opacity, 0);
    // At 0.05 s the sprite is still at its start scale of 0.2.
    EXPECT_DOUBLE_EQ(composition.sprite.at(100.05).scale, 0.2);
    EXPECT_DOUBLE_EQ(composition.caption.at(100).opacity, 0);
    EXPECT_DOUBLE_EQ(composition.caption.at(100).translationY, 3);

    // The stage's fade-in is complete 0.12 s after the arrival.
    EXPECT_DOUBLE_EQ(composition.stage.at(100.12).opacity, 1);
    // Letter i starts 0.07 + i × 0.022 after the arrival, falls 6 points over 0.14 s and fades in over 0.1 s.
    for (int i = 0; i < 3; ++i) {
        const double begin = 100.07 + i * 0.022;
        EXPECT_DOUBLE_EQ(composition.letters[i].at(begin).opacity, 0) << i;
        EXPECT_DOUBLE_EQ(composition.letters[i].at(begin).translationY, 6) << i;
        EXPECT_DOUBLE_EQ(composition.letters[i].at(begin + 0.1).opacity, 1) << i;
        EXPECT_GT(composition.letters[i].at(begin + 0.1).translationY, 0) << i;
        EXPECT_DOUBLE_EQ(composition.letters[i].at(begin + 0.14).translationY, 0) << i;
    }
    // The caption comes last, after every letter.
    const double captionBegin = 100.07 + 3 * 0.022;
    EXPECT_DOUBLE_EQ(composition.caption.at(captionBegin).opacity, 0);
    EXPECT_GT(composition.caption.at(captionBegin + 0.12).opacity, 0.5);
    // Still animating half a second in, and at rest two seconds in.
    EXPECT_TRUE(composition.animatingAt(100.5));
    EXPECT_FALSE(composition.animatingAt(102));
    const auto rest = composition.stage.at(102);
    EXPECT_DOUBLE_EQ(rest.scale, 1);
    EXPECT_DOUBLE_EQ(rest.translationY, 0);
    EXPECT_DOUBLE_EQ(rest.opacity, 1);
}

TEST(ToastAnimation, ReducedMotionOnlyFadesTheStageInAndOut) {
    Toast::Composition composition = arrived(true);
    // With reduced motion, opacity is the only property the stage animates, and no other layer
    // animates at all.
    EXPECT_EQ(composition.stage.animations.keys(), QList<Property>{Property::opacity});
    EXPECT_TRUE(composition.sprite.animations.isEmpty());
    EXPECT_TRUE(composition.caption.animations.isEmpty());
    for (const ToastLayer& letter : composition.letters)
        EXPECT_TRUE(letter.animations.isEmpty());
    EXPECT_GT(composition.stage.at(100.1).opacity, 0);
    EXPECT_LT(composition.stage.at(100.1).opacity, 1);
    EXPECT_DOUBLE_EQ(composition.stage.at(100.2).opacity, 1);

    Toast::leave(composition.stage, 200, true);
    EXPECT_EQ(composition.stage.animations.keys(), QList<Property>{Property::opacity});
    EXPECT_DOUBLE_EQ(composition.stage.at(200).opacity, 1);
    EXPECT_DOUBLE_EQ(composition.stage.at(200.16).opacity, 0);
    // Scale stays at 1 when leaving too, because only opacity is animated.
    EXPECT_DOUBLE_EQ(composition.stage.at(200.16).scale, 1);
}

TEST(ToastAnimation, LeavingReplacesTheArrivalAndStaysOutOfSight) {
    Toast::Composition composition = arrived(false);
    // Leaving while the arrival still runs: the exit takes over the same properties at once.
    Toast::leave(composition.stage, 100.1, false);
    const auto start = composition.stage.at(100.1);
    EXPECT_DOUBLE_EQ(start.scale, 1);
    EXPECT_DOUBLE_EQ(start.translationY, 0);
    EXPECT_DOUBLE_EQ(start.opacity, 1);
    const auto middle = composition.stage.at(100.18);
    EXPECT_LT(middle.scale, 1);
    EXPECT_GT(middle.translationY, 0);
    // 100.26 is 0.16 s after leaving, and 105 is long after. Both must hold the end state: scale
    // 0.92, 8 points down, fully transparent.
    for (const double later : {100.26, 105.0}) {
        const auto end = composition.stage.at(later);
        EXPECT_DOUBLE_EQ(end.scale, 0.92);
        EXPECT_DOUBLE_EQ(end.translationY, 8);
        EXPECT_DOUBLE_EQ(end.opacity, 0);
    }
}

} // namespace
} // namespace ombrix
