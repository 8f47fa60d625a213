#include "platform/StatusGlyph.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// An 11 x 11 square sprite, drawn in any colour: the glyph inks it.
QImage sprite() {
    QImage image(33, 33, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(6, 6, 21, 21), Qt::red);
    return image;
}

// The strongest alpha and the summed colour of the opaque pixels.
struct Ink {
    int alpha = 0;
    QColor colour;
};
Ink inkOf(const QImage& image, const QRect& area) {
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > ink.alpha) {
                ink.alpha = pixel.alpha();
                ink.colour = pixel;
            }
        }
    }
    return ink;
}

TEST(StatusGlyph, DrawsTheImageInkedForTheAppearanceAndTheTitleBesideIt) {
    StatusGlyph calm;
    calm.image = sprite();
    StatusGlyph clock = calm;
    clock.imagePosition = StatusGlyph::ImagePosition::leading;
    clock.title = QStringLiteral(" 14:05");
    StatusGlyph count = clock;
    count.title = QStringLiteral(" 2");
    count.titleColour = QColor(255, 149, 0);
    count.titleWeight = QFont::DemiBold;
    StatusGlyph dimmed = calm;
    dimmed.dimmed = true;

    const struct {
        const char* name;
        const StatusGlyph& glyph;
    } glyphs[] = {{"calm", calm}, {"clock", clock}, {"count", count}, {"dimmed", dimmed}};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const char* look = scheme == ColorScheme::light ? "light" : "dark";
        for (const auto& g : glyphs) {
            const QImage icon = g.glyph.render(scheme, 2);
            icon.save(test::outputPath(QStringLiteral("status/%1-%2.png").arg(g.name, look)));
            EXPECT_EQ(icon.height(), 44) << g.name;
            EXPECT_DOUBLE_EQ(icon.devicePixelRatio(), 2);
            const Ink image = inkOf(icon, QRect(0, 0, 44, 44));
            EXPECT_EQ(image.colour.red() > 128, scheme == ColorScheme::dark) << g.name << " " << look;
            EXPECT_EQ(image.colour.green() > 128, scheme == ColorScheme::dark) << "inked, not red: " << g.name;
        }
        EXPECT_EQ(calm.render(scheme, 2).width(), 44) << "an image alone is square";
        const QImage withClock = clock.render(scheme, 2);
        EXPECT_GT(withClock.width(), 44 + 40) << "the title follows the image";
        EXPECT_GT(inkOf(withClock, QRect(44, 0, withClock.width() - 44, 44)).alpha, 0);
        const QImage withCount = count.render(scheme, 2);
        const Ink title = inkOf(withCount, QRect(40, 0, withCount.width() - 40, 44));
        EXPECT_GT(title.colour.red(), 200);
        EXPECT_LT(title.colour.blue(), 80) << "the count keeps its own colour";
        EXPECT_LT(inkOf(dimmed.render(scheme, 2), QRect(0, 0, 44, 44)).alpha,
                  inkOf(calm.render(scheme, 2), QRect(0, 0, 44, 44)).alpha * 0.6)
            << "dimmed is drawn faded";
    }
}

TEST(StatusGlyph, AGlyphWithoutImageOrTitleStillMakesAnIcon) {
    const QImage icon = StatusGlyph{}.render(ColorScheme::light, 1);
    EXPECT_EQ(icon.size(), QSize(22, 22));
}

} // namespace
} // namespace ombrix
