#include "tower/TowerStatusGlyph.h"

namespace ombrix {

StatusGlyph TowerStatusGlyph::of(const std::optional<TowerFrame>& frame, const WaitingFrame& waiting, double now,
                                 bool french, const QString& locale, ColorScheme scheme) {
    TowerStatusGlyph button(scheme);
    TowerGlyph::apply(frame, waiting, button, now, french, locale, scheme);
    return button.glyph();
}

void TowerStatusGlyph::setImage(const std::optional<QImage>& image) { m_glyph.image = image; }

void TowerStatusGlyph::setImagePosition(TowerGlyph::Position position) {
    m_glyph.imagePosition = position == TowerGlyph::Position::imageLeading ? StatusGlyph::ImagePosition::leading
                                                                           : StatusGlyph::ImagePosition::imageOnly;
}

void TowerStatusGlyph::setTitle(const QString& title, TowerGlyph::TitleStyle style) {
    m_glyph.title = title;
    const bool count = style == TowerGlyph::TitleStyle::count;
    // The clock takes the item's own ink, like the sprite; only the count has a colour of its own.
    m_glyph.titleColour = count ? std::optional(TowerGlyph::titleColor(style, m_scheme)) : std::nullopt;
    m_glyph.titleWeight = count ? QFont::DemiBold : QFont::Normal;
}

void TowerStatusGlyph::setDimmed(bool dimmed) { m_glyph.dimmed = dimmed; }

void TowerStatusGlyph::setToolTip(const QString& toolTip) { m_glyph.tooltip = toolTip; }

void TowerStatusGlyph::setAccessibilityLabel(const QString& label) { m_glyph.accessibilityLabel = label; }

} // namespace ombrix
