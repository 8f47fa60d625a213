/*
 * Paints the tray preview sheet: a grey background, then one row per sample from
 * NativeTowerBarSamples::rows, each a chip at the left edge and its word-wrapped tooltip in a
 * column to the right. paintEvent reads the scheme and the fixed moment once, walks the rows from
 * top to bottom and hands each chip to drawChip. drawChip sizes the chip from its sprite and text,
 * then paints the wash, the sprite and the label. A row is as tall as the taller of its chip and
 * its tooltip.
 */
#include "tools/ui/NativeTowerBarPreview.h"

#include "design/OmbPalette.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "platform/StatusGlyph.h"
#include "tower/TowerGlyph.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ombrix {

namespace {

// The application font at the control text size, demi-bold only when the chip shows a count.
QFont chipFont(bool count) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(int(OmbTokens::TextSize::control));
    font.setWeight(count ? QFont::DemiBold : QFont::Normal);
    return font;
}

// The tooltip column's font, the application font at kTextSize pixels.
QFont tooltipFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(NativeTowerBarPreview::kTextSize);
    return font;
}

} // namespace

NativeTowerBarPreview::NativeTowerBarPreview(bool french, QString locale, QWidget* parent)
    : QWidget(parent), m_french(french), m_locale(std::move(locale)) {}

void NativeTowerBarPreview::drawChip(QPainter& painter, QPointF at, const NativeTowerBarSamples::Chip& chip,
                                     bool dark) const {
    const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
    const QColor foreground = dark ? Qt::white : Qt::black;
    const std::optional<QImage> sprite = TowerGlyph::image(chip.tone, foreground);
    const QFont font = chipFont(chip.count);
    // Rounded up to whole pixels so the text's box is at least as wide as its advance; an empty
    // text counts as zero and also removes the gap below.
    const double textWidth = chip.text.isEmpty() ? 0 : std::ceil(QFontMetricsF(font).horizontalAdvance(chip.text));
    const double spriteWidth = sprite ? kSprite : 0;
    // The gap only separates a sprite from text. A sprite and 30 px of text give a box 2·7 + 16.5
    // + 4 + 30 = 64.5 wide; text alone gives 14 + 30 = 44.
    const double gap = sprite && textWidth > 0 ? kChipSpacing : 0;
    const QRectF box(at, QSizeF(2 * kChipPadding + spriteWidth + gap + textWidth, kChipHeight));

    // The wash goes under the chip unfaded: only the chip's content shows an unknown reading.
    QColor wash = foreground;
    // The wash is the foreground colour at 6% opacity, so it darkens a light sheet and lightens a
    // dark one.
    wash.setAlphaF(float(kChipWash));
    QPainterPath rounded;
    rounded.addRoundedRect(box, kChipRadius, kChipRadius);
    painter.fillPath(rounded, wash);

    // Saving here keeps the fade, the font and the pixmap hint of this chip out of the tooltip
    // drawn after it.
    painter.save();
    if (chip.faded)
        painter.setOpacity(StatusGlyph::kDimmedOpacity);
    double x = box.left() + kChipPadding;
    if (sprite) {
        // Pixel art stays sharp: no smoothing when the sprite is scaled into its frame.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Centred vertically: the sprite's top is 8.25 above the box's middle.
        painter.drawImage(QRectF(x, box.center().y() - kSprite / 2, kSprite, kSprite), *sprite);
        x += kSprite + gap;
    }
    if (textWidth > 0) {
        painter.setFont(font);
        // Count chips use the count title colour of the scheme; any other text uses the plain
        // foreground.
        painter.setPen(chip.count ? TowerGlyph::titleColor(TowerGlyph::TitleStyle::count, scheme) : foreground);
        painter.drawText(QRectF(x, box.top(), textWidth, kChipHeight), Qt::AlignLeft | Qt::AlignVCenter, chip.text);
    }
    painter.restore();
}

void NativeTowerBarPreview::paintEvent(QPaintEvent*) {
    const bool dark = KitEnvironment::scheme(this) == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double grey = dark ? kDarkGrey : kLightGrey;
    painter.fillRect(rect(), QColor::fromRgbF(float(grey), float(grey), float(grey)));

    // Read once, so every chip and tooltip of this paint shows the same moment.
    const double now = NativeTowerBarSamples::now();
    const QFont font = tooltipFont();
    const QFontMetricsF metrics(font);
    const QColor secondary = OmbPalette::of(dark ? ColorScheme::dark : ColorScheme::light).text2.color();
    // The tooltip column starts at 18 + 96 + 16 = 130; at the sheet's 420 width it is 420 − 18 −
    // 130 = 272 wide.
    const double textLeft = kPadding + kChipColumn + kChipGap;
    const double textWidth = width() - kPadding - textLeft;
    double top = kPadding;
    for (const auto& row : NativeTowerBarSamples::rows(now)) {
        drawChip(painter, QPointF(kPadding, top), NativeTowerBarSamples::chip(row.frame, row.waiting, now, m_locale),
                 dark);
        const QString text = NativeTowerBarSamples::tooltip(row.frame, row.waiting, now, m_french, m_locale);
        // A height of 1e6 lets the wrapped text be measured without a height limit.
        const QRectF bounds =
            metrics.boundingRect(QRectF(textLeft, top, textWidth, 1e6), Qt::AlignLeft | Qt::TextWordWrap, text);
        painter.setFont(font);
        painter.setPen(secondary);
        painter.drawText(QRectF(textLeft, top, textWidth, bounds.height()), Qt::AlignLeft | Qt::TextWordWrap, text);
        // A row advances by the taller of the chip's 24 and the text's height, plus 14; a 28 px
        // tooltip moves the next row down by 42.
        top += std::max<double>(kChipHeight, bounds.height()) + kRowSpacing;
    }
}

} // namespace ombrix
