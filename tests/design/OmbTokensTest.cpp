/*
 * Checks the design tokens against fixed values. A colour token pairs a 24-bit hex value with an
 * alpha and yields an sRGB QColor. Each palette holds one colour per role, and OmbPalette::of
 * picks a palette from a scheme. The tests also cover gradient stop order, the constants a spring
 * derives from its tokens, and sizes and timings. Every test reads the tokens directly and shares
 * no state with the others.
 */
#include "design/OmbTokens.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// The test expects each channel to be its byte over 255: red 26 gives 26/255 ≈ 0.102, within 1e-6,
// with alpha 1 and the Rgb spec.
TEST(OmbColor, SplitsTheHexIntoSrgbChannelsOver255) {
    const QColor ink = OmbTokens::House::ink.color();
    EXPECT_EQ(ink.spec(), QColor::Rgb);
    EXPECT_NEAR(ink.redF(), 26 / 255.0, 1e-6);
    EXPECT_NEAR(ink.greenF(), 11 / 255.0, 1e-6);
    EXPECT_NEAR(ink.blueF(), 23 / 255.0, 1e-6);
    EXPECT_NEAR(ink.alphaF(), 1.0, 1e-6);

    // The top byte is not part of the colour.
    const OmbColor stray{0xFF31789B, 0.5};
    // The 0xFFFFFF mask drops the alpha byte of rgb(), so only red, green and blue are compared;
    // the stray 0xFF above them must not reach those channels. Alpha comes from the second field
    // alone.
    EXPECT_EQ(stray.color().rgb() & 0xFFFFFF, 0x31789Bu);
    EXPECT_NEAR(stray.color().alphaF(), 0.5, 1e-3);

    // The house rim colour keeps alpha 0.161 while the material constant is 0.16, so the two are
    // checked as separate values.
    EXPECT_EQ(OmbTokens::House::pillRim, (OmbColor{0xFFFFFF, 0.161}));
    EXPECT_DOUBLE_EQ(OmbTokens::Material::pillRim, 0.16);
}

TEST(OmbPalette, HoldsBothAppearancesAndChoosesDarkOnlyForTheDarkScheme) {
    struct Row {
        const char* name;
        // A pointer to member lets one table drive the same role in both palettes.
        OmbColor OmbPalette::*field;
        OmbColor light;
        OmbColor dark;
    };
    const Row rows[] = {
        {"paper", &OmbPalette::paper, {0xFAF6F1, 1}, {0x0F0A14, 1}},
        {"card", &OmbPalette::card, {0xFFFFFF, 1}, {0x1A1120, 1}},
        {"raised", &OmbPalette::raised, {0xEFEAE6, 1}, {0x241A2B, 1}},
        {"text", &OmbPalette::text, {0x1A0B17, 1}, {0xF8F0F6, 1}},
        {"text2", &OmbPalette::text2, {0x544850, 1}, {0xBBB4BB, 1}},
        {"text3", &OmbPalette::text3, {0x6F646A, 1}, {0x9F99A0, 1}},
        {"line", &OmbPalette::line, {0x1A0B17, 0.102}, {0xFFFFFF, 0.102}},
        {"glass", &OmbPalette::glass, {0xFAF6F1, 0.78}, {0x0F0A14, 0.722}},
        {"accent", &OmbPalette::accent, {0x31789B, 1}, {0x3FB8E8, 1}},
        {"calm", &OmbPalette::calm, {0x2E8540, 1}, {0x4FB85A, 1}},
        {"soon", &OmbPalette::soon, {0xB06A00, 1}, {0xFFBD3D, 1}},
        {"out", &OmbPalette::out, {0xCC4A3F, 1}, {0xFF7366, 1}},
        {"waiting", &OmbPalette::waiting, {0xB8458F, 1}, {0xFF8FC8, 1}},
    };
    for (const auto& row : rows) {
        // .* applies the row's member pointer to each palette in turn.
        EXPECT_EQ(OmbTokens::light.*row.field, row.light) << row.name;
        EXPECT_EQ(OmbTokens::dark.*row.field, row.dark) << row.name;
    }
    EXPECT_EQ(OmbTokens::light.text, OmbTokens::House::ink);
    EXPECT_EQ(OmbTokens::dark.paper, OmbTokens::House::night);
    EXPECT_EQ(OmbTokens::dark.waiting, OmbTokens::House::blush);

    EXPECT_EQ(OmbPalette::of(ColorScheme::dark), OmbTokens::dark);
    EXPECT_EQ(OmbPalette::of(ColorScheme::light), OmbTokens::light);
    // 7 names no scheme; like every value but dark, it gets the light palette.
    EXPECT_EQ(OmbPalette::of(static_cast<ColorScheme>(7)), OmbTokens::light);
}

TEST(OmbTokens, CandyGradientsKeepTheirOrderAndSignalRepeatsStops) {
    const QList<OmbColor> stops{{0xB8F36B, 1}, {0x4FD9A0, 1}, {0x3FB8E8, 1}};
    EXPECT_EQ(OmbTokens::Candy::stops(), stops);
    EXPECT_EQ(OmbTokens::Candy::signal(), OmbTokens::Candy::stops());
    EXPECT_EQ(OmbTokens::Candy::aube(), (QList<OmbColor>{{0xFFD25E, 1}, {0xFFA45C, 1}, {0xFF6F61, 1}}));
}

TEST(OmbSpring, DerivesStiffnessDampingAndResponse) {
    struct Row {
        OmbSpring spring;
        double stiffness;
        double damping;
        double response;
    };
    const Row rows[] = {
        {OmbTokens::Motion::arrival, 256, 23.04, 0.393},
        {OmbTokens::Motion::step, 17.952 * 17.952, 2 * 0.85 * 17.952, 0.35},
        {OmbTokens::Motion::success, 15.708 * 15.708, 15.708, 0.40},
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(row.spring.stiffness(), row.stiffness, 1e-9);
        EXPECT_NEAR(row.spring.damping(), row.damping, 1e-9);
        EXPECT_NEAR(row.spring.response(), row.response, 0.005);
    }
}

TEST(OmbTokens, SizesAndTimingsHoldTheirValues) {
    // The pixel font's letters sit closer than its own advance: -1 point at label size, -2 at title size.
    EXPECT_LT(OmbTokens::PixelSize::tracking, 0);
    // Both products are whole points, so the title size is twice the label size.
    EXPECT_DOUBLE_EQ(OmbTokens::PixelSize::label * OmbTokens::PixelSize::tracking, -1);
    EXPECT_DOUBLE_EQ(OmbTokens::PixelSize::title * OmbTokens::PixelSize::tracking, -2);
    EXPECT_DOUBLE_EQ(OmbTokens::Motion::reduced, 0.2);
    EXPECT_DOUBLE_EQ(OmbTokens::Radius::iconRatio, 0.236);
    EXPECT_DOUBLE_EQ(OmbTokens::Sound::rate, 44100);
    EXPECT_EQ(OmbTokens::Sound::hooray().steps, (QList<int>{0, 4, 7, 12, 16, 19, 24}));
    EXPECT_DOUBLE_EQ(OmbTokens::Sound::hooray().ring, 0.45);
}

} // namespace
} // namespace ombrix
