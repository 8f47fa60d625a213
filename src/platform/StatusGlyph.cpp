/*
 * Draws the status icon from up to two parts: a template image inked in the scheme's colour and a
 * short title. Each part is drawn on its own transparent layer at the device scale, given a halo
 * in the contrasting ink, and composited onto the icon, which is faded as a whole when dimmed.
 * `titleInIcon` decides whether the title is drawn or instead leads the tooltip, and both `face`
 * and `toolTipFor` follow it. The halo colour is whichever of the two inks has the higher WCAG
 * contrast ratio against what it surrounds.
 */
#include "platform/StatusGlyph.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <vector>

namespace ombrix {

namespace {

QFont titleFont(QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The size is in points; the painter's scale by k later turns it into device pixels.
    font.setPixelSize(int(StatusGlyph::kTitlePixelSize));
    font.setWeight(weight);
    return font;
}

// The template's shape in one colour.
QImage inked(const QImage& image, const QColor& ink) {
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceIn keeps the template's alpha and replaces its colour, so the result's alpha is the
    // ink's alpha times the template's.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), ink);
    return tinted;
}

QImage blank(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// WCAG's relative luminance of an opaque colour.
double luminance(const QColor& colour) {
    const auto linear = [](float channel) {
        // sRGB's linearisation: a straight line below the threshold, a 2.4 power above it.
        return channel <= 0.03928f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio runs from 1 to 21. The +0.05 keeps the denominator above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `layer` over its halo: every pixel within `reach` pixels of what the layer draws takes the halo's colour, as
// strongly as the strongest pixel it is near, so that anti-aliased edges get a soft halo too. The strongest alpha
// of a square is the strongest of its rows' strongest, so the square is searched a row and then a column at a time.
QImage haloed(const QImage& layer, const QColor& halo, int reach) {
    const int side = layer.width();
    const auto at = [side](int x, int y) { return std::size_t(y) * std::size_t(side) + std::size_t(x); };
    // First pass: each pixel's strongest alpha along its row within reach. The second pass then
    // takes a column maximum of these, so each pass costs 2·reach+1 reads per pixel rather than
    // (2·reach+1)² for the whole square.
    std::vector<uchar> across(std::size_t(side) * std::size_t(side));
    for (int y = 0; y < side; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            int strongest = 0;
            for (int u = std::max(0, x - reach); u <= std::min(side - 1, x + reach); ++u)
                strongest = std::max(strongest, qAlpha(in[u]));
            across[at(x, y)] = uchar(strongest);
        }
    }
    // The halo's colour at each strength, made as it always was, once per strength met.
    std::array<QRgb, 256> shades{};
    std::bitset<256> shaded;
    QImage result = blank(side);
    for (int y = 0; y < side; ++y) {
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < side; ++x) {
            int strongest = 0;
            for (int v = std::max(0, y - reach); v <= std::min(side - 1, y + reach); ++v)
                strongest = std::max(strongest, int(across[at(x, v)]));
            // Pixels beyond reach of anything drawn stay transparent.
            if (strongest == 0)
                continue;
            // Each alpha level is converted at most once, so at most 256 conversions are made per
            // layer.
            if (!shaded[std::size_t(strongest)]) {
                QColor colour = halo;
                // For example, with the halo's alpha 235/255 and strongest 128, alpha ≈ 0.92 ×
                // 0.50 ≈ 0.46.
                colour.setAlphaF(halo.alphaF() * float(strongest) / 255.f);
                shades[std::size_t(strongest)] = qPremultiply(colour.rgba());
                shaded.set(std::size_t(strongest));
            }
            out[x] = shades[std::size_t(strongest)];
        }
    }
    QPainter painter(&result);
    // The layer goes on top of its halo, so the halo only shows around it.
    painter.drawImage(0, 0, layer);
    return result;
}

} // namespace

QColor StatusGlyph::ink(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(255, 255, 255, 235) : QColor(0, 0, 0, 217);
}

QColor StatusGlyph::halo(const QColor& colour) {
    const QColor light = ink(ColorScheme::dark);
    const QColor dark = ink(ColorScheme::light);
    // When the contrasts are equal, the light scheme's dark ink is chosen.
    return contrast(colour, light) > contrast(colour, dark) ? light : dark;
}

bool StatusGlyph::titleInIcon() const {
    const QString shown = title.trimmed();
    // The title is trimmed first, so " 7 " counts as one character, while a four-character title
    // goes to the tooltip instead.
    return imagePosition == ImagePosition::leading && !shown.isEmpty() && shown.size() <= kLongestTitleInIcon;
}

StatusGlyph StatusGlyph::face() const {
    StatusGlyph drawn;
    // A null image is dropped, so its face equals that of a glyph with no image.
    if (image && !image->isNull())
        drawn.image = image;
    drawn.dimmed = dimmed;
    // The title fields are copied only when the icon draws them. The tooltip and label stay
    // default, so they never tell two faces apart.
    if (titleInIcon()) {
        drawn.imagePosition = ImagePosition::leading;
        drawn.title = title.trimmed();
        drawn.titleColour = titleColour;
        drawn.titleWeight = titleWeight;
    }
    return drawn;
}

QString StatusGlyph::toolTipFor(const QString& text) const {
    const QString shown = title.trimmed();
    // The text is left alone when the title is drawn in the icon, empty, or the glyph shows the
    // image only.
    if (imagePosition != ImagePosition::leading || shown.isEmpty() || titleInIcon())
        return text;
    return text.isEmpty() ? shown : shown + QLatin1Char('\n') + text;
}

QImage StatusGlyph::render(ColorScheme scheme, double scale) const {
    // A scale of zero or below is treated as 1.
    const double k = scale > 0 ? scale : 1;
    // For example, scale 1.25 gives side ceil(27.5) = 28 pixels and reach 1; scale 2 gives 44 and
    // 2. Reach is at least one pixel.
    const int side = int(std::ceil(kSide * k));
    const int reach = std::max(1, int(std::lround(kHalo * k)));
    QImage icon = blank(side);
    QPainter painter(&icon);
    // The opacity applies to each haloed layer as it lands on the icon, halos included.
    if (dimmed)
        painter.setOpacity(kDimmedOpacity);

    if (image && !image->isNull()) {
        const QColor colour = ink(scheme);
        QImage layer = blank(side);
        QPainter sprite(&layer);
        sprite.scale(k, k);
        // Pixel sprites keep their hard edges.
        sprite.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // (22 − 16.5)/2 = 2.75 points on each side.
        const double margin = (kSide - kImageSide) / 2;
        sprite.drawImage(QRectF(margin, margin, kImageSide, kImageSide), inked(*image, colour));
        sprite.end();
        painter.drawImage(0, 0, haloed(layer, halo(colour), reach));
    }
    if (titleInIcon()) {
        const QString shown = title.trimmed();
        const QColor colour = titleColour.value_or(ink(scheme));
        const QFont font = titleFont(titleWeight);
        const QFontMetricsF metrics(font);
        QImage layer = blank(side);
        QPainter text(&layer);
        text.setRenderHint(QPainter::Antialiasing);
        text.setRenderHint(QPainter::TextAntialiasing);
        text.scale(k, k);
        text.setFont(font);
        text.setPen(colour);
        // Its halo stays inside the icon.
        const QPointF baseline(kSide - kHalo - metrics.horizontalAdvance(shown), kHalo + metrics.capHeight());
        text.drawText(baseline, shown);
        text.end();
        painter.drawImage(0, 0, haloed(layer, halo(colour), reach));
    }
    painter.end();
    // The icon reports 22 points as its logical size whatever its pixel count.
    icon.setDevicePixelRatio(k);
    return icon;
}

} // namespace ombrix
