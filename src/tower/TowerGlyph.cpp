/*
 * Turns the latest tower and waiting frames into what the status item shows, and pushes that onto
 * the shell's button. `of` reads the tower frame at `now` and lets any asking session take over
 * the sprite and title. It joins both frames' tooltips into the tooltip and the spoken label.
 * `apply` computes that glyph and hands each part to the `Button`, inking the sprite for the
 * desktop's appearance.
 */
#include "tower/TowerGlyph.h"

#include "design/NativeFormat.h"
#include "design/OmbTokens.h"
#include "foundation/LocalZone.h"
#include "foundation/NumberConversion.h"
#include "tower/TowerWords.h"
#include "watch/WaitingWords.h"

#include <QDateTime>

namespace ombrix {

// Tones are matched exactly, so an engine word, or "unknown", falls through to the calm sprite.
const Pixels::Sprite& TowerGlyph::spriteOf(const QString& tone) {
    if (tone == u"soon")
        return Pixels::soon();
    if (tone == u"out")
        return Pixels::out();
    if (tone == u"waiting")
        return Pixels::waiting();
    return Pixels::calm();
}

std::optional<QImage> TowerGlyph::image(const Pixels::Sprite& sprite, const QColor& ink) {
    return Pixels::image(sprite, ink, kScale, kImagePixelRatio);
}

// With no clock the title is empty, which `of` pairs with an image-only position.
QString TowerGlyph::title(std::optional<double> clock, const QString& locale) {
    if (!clock)
        return {};
    return QLatin1Char(' ') + NativeFormat::clock(LocalZone::instantOf(*clock), locale);
}

QString TowerGlyph::count(qint64 n) { return QLatin1Char(' ') + QString::number(n); }

TowerGlyph TowerGlyph::of(const std::optional<TowerFrame>& frame, const WaitingFrame& waiting, double now, bool french,
                          const QString& locale) {
    // Without any frame the item reads as calm with no clock. A frame past its freshness limit
    // reads as "unknown" and loses its clock.
    const TowerFrame::Reading reading =
        frame ? frame->reading(now) : TowerFrame::Reading{QStringLiteral("calm"), std::nullopt};
    const qsizetype asking = waiting.asking().size();

    TowerGlyph glyph;
    // For example, three asking sessions give the waiting sprite, the title " 3" in count style
    // and no fading, whatever the tone.
    if (asking > 0) {
        // A session that asks wins over the tone and the clock.
        glyph.sprite = spriteOf(QStringLiteral("waiting"));
        glyph.position = Position::imageLeading;
        glyph.titleText = count(asking);
        glyph.titleStyle = TitleStyle::count;
        glyph.dimmed = false;
    } else {
        glyph.sprite = spriteOf(reading.tone);
        glyph.position = reading.clock ? Position::imageLeading : Position::imageOnly;
        glyph.titleText = title(reading.clock, locale);
        glyph.titleStyle = TitleStyle::clock;
        glyph.dimmed = reading.tone == u"unknown";
    }
    QStringList lines{TowerWords::tooltip(frame, now, french, locale)};
    lines << WaitingWords::tooltip(waiting, french);
    glyph.toolTip = lines.join(QLatin1Char('\n'));
    // The label flattens the tooltip into one line: "A\nB" becomes "Ombrix, A, B". The copy leaves
    // the tooltip itself unchanged.
    glyph.accessibilityLabel = QStringLiteral("Ombrix, ") + QString(glyph.toolTip).replace(QLatin1Char('\n'), ", ");
    return glyph;
}

QColor TowerGlyph::ink(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? OmbTokens::dark.text.color() : OmbTokens::House::ink.color();
}

QColor TowerGlyph::titleColor(TitleStyle style, ColorScheme scheme) {
    return style == TitleStyle::count ? OmbPalette::of(scheme).soon.color() : ink(scheme);
}

void TowerGlyph::apply(const std::optional<TowerFrame>& frame, const WaitingFrame& waiting, Button& button, double now,
                       bool french, const QString& locale, ColorScheme scheme) {
    const TowerGlyph glyph = of(frame, waiting, now, french, locale);
    button.setImage(image(glyph.sprite, ink(scheme)));
    button.setImagePosition(glyph.position);
    button.setTitle(glyph.titleText, glyph.titleStyle);
    button.setDimmed(glyph.dimmed);
    button.setToolTip(glyph.toolTip);
    button.setAccessibilityLabel(glyph.accessibilityLabel);
}

} // namespace ombrix
