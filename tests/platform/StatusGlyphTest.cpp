#include "platform/StatusGlyph.h"
#include "platform/StatusIcons.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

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

StatusGlyph withTitle(const QString& title, std::optional<QColor> colour = {}) {
    StatusGlyph glyph;
    glyph.image = sprite();
    glyph.imagePosition = StatusGlyph::ImagePosition::leading;
    glyph.title = title;
    glyph.titleColour = colour;
    glyph.titleWeight = colour ? QFont::DemiBold : QFont::Normal;
    return glyph;
}

const QColor kOrange(255, 149, 0);

// The pixels of `area` whose colour is closest to `colour` by more than a little: where something of that colour
// was drawn.
int pixelsLike(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 40 &&
                std::abs(pixel.green() - colour.green()) < 40 && std::abs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

TEST(StatusGlyph, DrawsASquareIconWithTheImageInkedForTheAppearanceAndOnlyAShortTitle) {
    StatusGlyph calm;
    calm.image = sprite();
    StatusGlyph dimmed = calm;
    dimmed.dimmed = true;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const char* look = scheme == ColorScheme::light ? "light" : "dark";
        const QImage plain = calm.render(scheme, 2);
        EXPECT_EQ(plain.size(), QSize(44, 44)) << look;
        EXPECT_DOUBLE_EQ(plain.devicePixelRatio(), 2);
        // The middle of the sprite is the appearance's ink, not the sprite's own red.
        const QColor middle = plain.pixelColor(22, 22);
        EXPECT_EQ(middle.red() > 128, scheme == ColorScheme::dark) << look;
        EXPECT_EQ(middle.green(), middle.red()) << "inked, not red: " << look;

        const struct {
            const char* why;
            StatusGlyph glyph;
            bool drawsTitle;
        } titled[] = {
            {"a clock time is too small to read in the icon", withTitle(QStringLiteral(" 14:05")), false},
            {"a 12-hour clock too", withTitle(QStringLiteral(" 2:05 PM")), false},
            {"the waiting count", withTitle(QStringLiteral(" 2"), kOrange), true},
            {"a two-digit count", withTitle(QStringLiteral(" 12"), kOrange), true},
            {"a count of three digits no longer reads", withTitle(QStringLiteral(" 100"), kOrange), false},
        };
        for (const auto& t : titled) {
            EXPECT_EQ(t.glyph.titleInIcon(), t.drawsTitle) << t.why;
            const QImage icon = t.glyph.render(scheme, 2);
            EXPECT_EQ(icon.size(), QSize(44, 44)) << t.why << ": a tray icon is square";
            if (!t.drawsTitle) {
                EXPECT_EQ(icon, plain) << t.why;
                continue;
            }
            // The count stands in the top right corner in its own colour.
            EXPECT_GT(pixelsLike(icon, QRect(26, 0, 18, 22), kOrange), 10) << t.why << " " << look;
            EXPECT_EQ(pixelsLike(icon, QRect(0, 22, 22, 22), kOrange), 0) << t.why << " " << look;
        }
        StatusGlyph beside = withTitle(QStringLiteral(" 2"), kOrange);
        beside.imagePosition = StatusGlyph::ImagePosition::imageOnly;
        EXPECT_FALSE(beside.titleInIcon()) << "a title that is not shown is not drawn";

        EXPECT_LT(dimmed.render(scheme, 2).pixelColor(22, 22).alpha(), plain.pixelColor(22, 22).alpha() * 0.6)
            << "dimmed is drawn faded";
    }
}

TEST(StatusGlyph, AGlyphWithoutImageOrTitleStillMakesAnIcon) {
    const QImage icon = StatusGlyph{}.render(ColorScheme::light, 1);
    EXPECT_EQ(icon.size(), QSize(22, 22));
}

TEST(StatusGlyph, TheTooltipLeadsWithATitleTheIconCannotHold) {
    const QString text = QStringLiteral("Claude · lasts until 16:00");
    StatusGlyph hidden = withTitle(QStringLiteral(" 14:05"));
    hidden.imagePosition = StatusGlyph::ImagePosition::imageOnly;
    const struct {
        const char* why;
        StatusGlyph glyph;
        QString text;
        QString tooltip;
    } cases[] = {
        {"the clock time", withTitle(QStringLiteral(" 14:05")), text, "14:05\n" + text},
        {"the count is in the icon", withTitle(QStringLiteral(" 2"), kOrange), text, text},
        {"a count too long for the icon", withTitle(QStringLiteral(" 100"), kOrange), text, "100\n" + text},
        {"no title", withTitle(QString()), text, text},
        {"a title with nothing after it", withTitle(QStringLiteral(" 14:05")), QString(), "14:05"},
        {"a title that is not shown", hidden, text, text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.glyph.toolTipFor(c.text), c.tooltip) << c.why;
}

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The panel's colour is unknown: tint2's dark panel, a light one, a coloured one. The glyph of either appearance, put
// on each, must stand out from it along its whole outline (ink or halo, whichever the panel lets show), and so must
// the count.
TEST(StatusGlyph, ReadsOnADarkPanelAndOnALightOne) {
    const struct {
        const char* name;
        QColor colour;
    } panels[] = {
        {"dark", QColor(0x1E, 0x1E, 0x1E)},
        {"black", QColor(Qt::black)},
        {"light", QColor(0xF0, 0xF0, 0xF0)},
        {"white", QColor(Qt::white)},
        {"blue", QColor(0x33, 0x66, 0x99)},
    };
    StatusGlyph calm;
    calm.image = sprite();
    StatusGlyph count = withTitle(QStringLiteral(" 2"), kOrange);
    for (const double scale : {1.0, 2.0}) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const char* look = scheme == ColorScheme::light ? "light" : "dark";
            for (const auto& panel : panels) {
                for (const auto* glyph : {&calm, &count}) {
                    QImage shown(glyph->render(scheme, scale).size(), QImage::Format_RGB32);
                    shown.fill(panel.colour);
                    QPainter painter(&shown);
                    QImage icon = glyph->render(scheme, scale);
                    icon.setDevicePixelRatio(1);
                    painter.drawImage(0, 0, icon);
                    painter.end();
                    if (scale == 2)
                        shown.save(test::outputPath(QStringLiteral("status/on-%1-panel-%2%3.png")
                                                        .arg(panel.name, look, glyph == &count ? "-count" : "")));
                    const auto stands = [&](int x, int y) { return contrast(shown.pixelColor(x, y), panel.colour) >= 3; };

                    // Walk in from each side along every line through the sprite's square; where the glyph begins,
                    // it must stand out from the panel.
                    const int side = shown.width();
                    const int from = int(std::ceil(side / 2.0 - 5.5 * scale));
                    const int to = int(side / 2.0 + 5.5 * scale);
                    int lines = 0;
                    int outlined = 0;
                    for (int a = from; a < to; ++a) {
                        for (const bool across : {true, false}) {
                            for (const bool forward : {true, false}) {
                                for (int step = 0; step < side; ++step) {
                                    const int b = forward ? step : side - 1 - step;
                                    const int x = across ? b : a;
                                    const int y = across ? a : b;
                                    if (shown.pixelColor(x, y) == panel.colour)
                                        continue;
                                    // The halo's width in, the ink or the halo stands out.
                                    bool edged = false;
                                    for (int in = 0; in <= int(scale) && !edged; ++in) {
                                        const int inward = forward ? in : -in;
                                        edged = stands(across ? x + inward : x, across ? y : y + inward);
                                    }
                                    ++lines;
                                    outlined += edged ? 1 : 0;
                                    break;
                                }
                            }
                        }
                    }
                    const QString what = QStringLiteral("%1 glyph%2 on a %3 panel at %4x")
                                             .arg(look, glyph == &count ? " with a count" : "", panel.name)
                                             .arg(scale);
                    // The count's dark halo may vanish on a dark panel where the digit itself shows.
                    if (glyph == &calm) {
                        EXPECT_GT(lines, 0) << what.toStdString();
                        // A line that only grazes a corner may run through the halo alone.
                        EXPECT_GE(outlined, lines * 9 / 10) << what.toStdString();
                    } else {
                        // The digit: its own colour shows, edged where the panel is near it in tone.
                        const QRect corner(side / 2, 0, side / 2, side / 2);
                        int standing = 0;
                        for (int y = corner.top(); y <= corner.bottom(); ++y)
                            for (int x = corner.left(); x <= corner.right(); ++x)
                                standing += stands(x, y) ? 1 : 0;
                        EXPECT_GT(standing, int(20 * scale * scale)) << what.toStdString();
                    }
                }
            }
        }
    }
}

TEST(StatusIcons, GivesTheIconThatDrawingGivesAndKeepsOnlyTheLatest) {
    StatusGlyph calm;
    calm.image = sprite();
    calm.tooltip = QStringLiteral("Ember · available");
    StatusGlyph reworded = calm;
    reworded.tooltip = QStringLiteral("Ember · not measured");
    reworded.accessibilityLabel = QStringLiteral("Ombrix, Ember · not measured");
    StatusGlyph dimmed = calm;
    dimmed.dimmed = true;
    const StatusGlyph clock = withTitle(QStringLiteral(" 14:05"));
    const StatusGlyph count = withTitle(QStringLiteral(" 2"), kOrange);
    const StatusGlyph more = withTitle(QStringLiteral(" 12"), kOrange);

    StatusIcons icons;
    // Glyphs in turn, as an engine that hesitates sends them, in both schemes and at two scales.
    const StatusGlyph* turns[] = {&calm, &count, &calm, &dimmed, &count, &more, &clock, &reworded, &calm, &more};
    for (int round = 0; round < 2; ++round)
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
            for (const double scale : {1.0, 2.0})
                for (const StatusGlyph* glyph : turns) {
                    const QImage icon = icons.icon(*glyph, scheme, scale);
                    EXPECT_EQ(icon, glyph->render(scheme, scale));
                    EXPECT_DOUBLE_EQ(icon.devicePixelRatio(), scale);
                }

    // Texts the icon does not draw leave it as it was: the same picture is given, not another drawn.
    const QImage first = icons.icon(calm, ColorScheme::light, 2);
    EXPECT_EQ(icons.icon(reworded, ColorScheme::light, 2).cacheKey(), first.cacheKey());
    EXPECT_EQ(icons.icon(clock, ColorScheme::light, 2).cacheKey(), first.cacheKey()) << "the clock is not drawn";
    EXPECT_NE(icons.icon(count, ColorScheme::light, 2).cacheKey(), first.cacheKey());
    EXPECT_NE(icons.icon(calm, ColorScheme::dark, 2).cacheKey(), first.cacheKey());

    // Past the few it keeps, the oldest is drawn again (at scales above those drawn so far).
    for (std::size_t i = 0; i < StatusIcons::kKept; ++i)
        icons.icon(calm, ColorScheme::light, 3 + 0.1 * double(i));
    const QImage again = icons.icon(calm, ColorScheme::light, 2);
    EXPECT_NE(again.cacheKey(), first.cacheKey());
    EXPECT_EQ(again, first);
}

} // namespace
} // namespace ombrix
