/*
 * Checks the brand's type and colour helpers and the pill face. Brand::title upper-cases text,
 * turns narrow no-break spaces into no-break spaces and picks a pixel font whose tracking follows
 * its size. Brand::figuresWidth measures digits in equal cells and Brand::drawFigures paints them.
 * Brand::candy gives a gradient brush that runs either across or corner to corner. PillFace
 * chooses its look, scale and opacity from its flags. Most checks paint into a QImage and sample a
 * few pixels rather than compare whole pictures.
 */
#include "design/Brand.h"
#include "design/PillFace.h"
#include "design/TitleFont.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(Brand, TitlesAreUpperCasedWithWideSpacesAndTracked) {
    // The input holds a narrow no-break space (U+202F). pixelSpaces only swaps it for a no-break
    // space (U+00A0) and keeps the case, while title swaps it and also upper-cases.
    const QString text = QStringLiteral("h\u202Fmin");
    const Brand::Title title = Brand::title(text);
    EXPECT_EQ(title.text, QStringLiteral("H\u00A0MIN"));
    EXPECT_EQ(Brand::pixelSpaces(text), QStringLiteral("h\u00A0min"));
    EXPECT_EQ(title.font.family(), TitleFont::silkscreen().family());
    EXPECT_EQ(title.font.pixelSize(), 16);
    // The default 16-pixel title tracks by -2 and a 32-pixel one by -4, so both cases give minus
    // one eighth of the pixel size.
    EXPECT_EQ(title.font.letterSpacing(), -2);
    EXPECT_EQ(Brand::title(QStringLiteral("x"), 32).font.letterSpacing(), -4);
    // Full case mapping: one letter may become two.
    EXPECT_EQ(Brand::title(QStringLiteral("straße")).text, QStringLiteral("STRASSE"));
    EXPECT_EQ(Brand::pixel(24).pixelSize(), 24);
    // With no arguments, body is 13 pixels. Given a size and a weight, it keeps the weight it was
    // handed.
    EXPECT_EQ(Brand::body().pixelSize(), 13);
    EXPECT_EQ(Brand::body(15, QFont::DemiBold).weight(), QFont::DemiBold);
}

TEST(Brand, FiguresTakeOneWidthWhateverTheDigits) {
    const QFont font = Brand::body(13, QFont::Medium, -0.5);
    EXPECT_EQ(font.letterSpacing(), -0.5);
    EXPECT_EQ(font.weight(), QFont::Medium);
    // Every digit is laid in the widest digit's cell, so numbers of one length keep their width as they change.
    EXPECT_DOUBLE_EQ(Brand::figuresWidth(QStringLiteral("11 %"), font),
                     Brand::figuresWidth(QStringLiteral("88 %"), font));
    // A third digit widens the string, so equal width holds only between strings with the same
    // number of digits.
    EXPECT_GT(Brand::figuresWidth(QStringLiteral("100 %"), font), Brand::figuresWidth(QStringLiteral("88 %"), font));
    // Paints "42 %" on a transparent 80×24 image with its baseline at y = 18 and counts pixels
    // above half alpha. More than 20 proves the figures were drawn, not only measured.
    QImage image(80, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    Brand::drawFigures(painter, QPointF(2, 18), QStringLiteral("42 %"), font);
    painter.end();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 128;
    EXPECT_GT(inked, 20);
}

TEST(Brand, CandyRunsLeftToRightOrCornerToCorner) {
    for (const bool square : {false, true}) {
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(image.rect(), Brand::candy(square));
        painter.end();
        const QList<OmbColor> stops = OmbTokens::Candy::stops();
        // Allows less than 12 of difference on each of red, green and blue, and ignores alpha, to
        // absorb gradient interpolation and rounding.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
                   std::abs(a.blue() - b.blue()) < 12;
        };
        EXPECT_TRUE(near(image.pixelColor(0, 0), stops.first().color())) << square;
        EXPECT_TRUE(near(image.pixelColor(59, 59), stops.last().color())) << square;
        // Left to right, the bottom-left corner is as far along as the top-left; corner to corner it is midway.
        EXPECT_EQ(near(image.pixelColor(0, 59), stops.first().color()), !square) << square;
        // Corner to corner, the bottom-left pixel must match the second stop, stops.at(1), so the
        // token list needs at least two stops. Left to right it must not match.
        EXPECT_EQ(near(image.pixelColor(0, 59), stops.at(1).color()), square) << square;
    }
}

TEST(PillFace, LookOpacityAndScaleFollowTheState) {
    // of gives the candy look only when both arguments are true; every other pair is quiet.
    EXPECT_EQ(PillLook::of(true, true), PillLook::candy);
    EXPECT_EQ(PillLook::of(true, false), PillLook::quiet);
    EXPECT_EQ(PillLook::of(false, true), PillLook::quiet);
    EXPECT_EQ(PillLook::of(false, false), PillLook::quiet);

    const struct {
        bool pressed;
        bool reduceMotion;
        bool enabled;
        double scale;
        double opacity;
    } cases[] = {{true, false, true, 0.97, 1}, {true, true, true, 1, 1}, {false, false, false, 1, 0.45}};
    for (const auto& c : cases) {
        PillFace face;
        face.pressed = c.pressed;
        face.reduceMotion = c.reduceMotion;
        face.enabled = c.enabled;
        EXPECT_DOUBLE_EQ(face.restingScale(), c.scale);
        EXPECT_DOUBLE_EQ(face.opacity(), c.opacity);
    }
}

// The pill's middle, left of the label, in each look and scheme.
QColor pillBody(const PillFace& face, bool hovered) {
    // The image is the capsule for "Go" plus the shadow room on every side, so the shadow is not
    // clipped. The white fill gives faded faces a known background.
    const QSizeF size = PillFace::size(QStringLiteral("Go"));
    const QMarginsF room = PillFace::shadowRoom();
    QImage image(int(size.width() + room.left() + room.right()), int(size.height() + room.top() + room.bottom()),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF capsule(QPointF(room.left(), room.top()), size);
    face.paint(painter, capsule, QStringLiteral("Go"), {hovered ? 1.0 : 0.0, 1});
    painter.end();
    // Samples half the capsule's height plus 2 pixels in from its left edge, at mid height. For
    // example, a left edge at 8 with height 28 reads x = 24.
    return image.pixelColor(int(capsule.left() + capsule.height() / 2 + 2), int(capsule.center().y()));
}

TEST(PillFace, CandyWhenProminentAndEnabledQuietOtherwise) {
    PillFace candy;
    candy.prominent = true;
    const QColor body = pillBody(candy, false);
    EXPECT_GT(body.green(), body.red() + 40) << "candy gradient";

    PillFace quiet;
    quiet.scheme = ColorScheme::dark;
    const QColor dark = pillBody(quiet, false);
    EXPECT_LT(dark.lightness(), 60) << "the dark palette's raised fill";

    // A disabled prominent pill is quiet and faded over white.
    PillFace disabled = candy;
    disabled.enabled = false;
    const QColor faded = pillBody(disabled, false);
    EXPECT_NEAR(faded.red(), faded.green(), 8) << "no candy colour";
    EXPECT_GT(faded.lightness(), 230);

    // Hover tints the quiet pill and brightens the candy one with its sheen.
    PillFace light;
    EXPECT_LT(pillBody(light, true).lightness(), pillBody(light, false).lightness());
    EXPECT_GT(pillBody(candy, true).lightness(), body.lightness());
}

} // namespace
} // namespace ombrix
