/*
 * Builds the status item's glyph by letting TowerGlyph::apply drive a fresh TowerStatusGlyph
 * button, whose setters write straight into one StatusGlyph. The image position, title and tooltip
 * setters each rebuild the glyph's tooltip from the kept own tooltip, so the stored tooltip
 * follows the last of those fields set. `remembering` wraps `of` in a closure that keeps the last
 * arguments and answer.
 */
#include "tower/TowerStatusGlyph.h"

#include <memory>

namespace ombrix {

StatusGlyph TowerStatusGlyph::of(const std::optional<TowerFrame>& frame, const WaitingFrame& waiting, double now,
                                 bool french, const QString& locale, ColorScheme scheme) {
    // A new button for each call, so nothing carries over from an earlier frame.
    TowerStatusGlyph button(scheme);
    TowerGlyph::apply(frame, waiting, button, now, french, locale, scheme);
    return button.glyph();
}

TowerStatusGlyph::Face TowerStatusGlyph::remembering() {
    struct Last {
        std::optional<TowerFrame> frame;
        WaitingFrame waiting;
        double now;
        bool french;
        QString locale;
        ColorScheme scheme;
        StatusGlyph glyph;
    };
    // The shared pointer lets copies of the closure share one memory; it starts empty, so the
    // first call always computes.
    return [last = std::make_shared<std::optional<Last>>()](const std::optional<TowerFrame>& frame,
                                                            const WaitingFrame& waiting, double now, bool french,
                                                            const QString& locale, ColorScheme scheme) {
        // The cheap arguments first: most calls that differ differ in time.
        const bool same = *last && (*last)->now == now && (*last)->french == french && (*last)->scheme == scheme &&
                          (*last)->locale == locale && (*last)->frame == frame && (*last)->waiting == waiting;
        // Any difference, even a later `now` alone, recomputes the whole glyph and replaces what
        // is remembered.
        if (!same)
            *last = Last{frame, waiting, now, french, locale, scheme, of(frame, waiting, now, french, locale, scheme)};
        return (*last)->glyph;
    };
}

void TowerStatusGlyph::setImage(const std::optional<QImage>& image) { m_glyph.image = image; }

void TowerStatusGlyph::setImagePosition(TowerGlyph::Position position) {
    // Any position other than imageLeading shows the image alone.
    m_glyph.imagePosition = position == TowerGlyph::Position::imageLeading ? StatusGlyph::ImagePosition::leading
                                                                           : StatusGlyph::ImagePosition::imageOnly;
    // Rebuilt from m_toolTip so the stored tooltip matches the glyph as it is now set.
    m_glyph.tooltip = m_glyph.toolTipFor(m_toolTip);
}

void TowerStatusGlyph::setTitle(const QString& title, TowerGlyph::TitleStyle style) {
    m_glyph.title = title;
    const bool count = style == TowerGlyph::TitleStyle::count;
    // The clock takes the item's own ink, like the sprite; only the count has a colour of its own.
    m_glyph.titleColour = count ? std::optional(TowerGlyph::titleColor(style, m_scheme)) : std::nullopt;
    m_glyph.titleWeight = count ? QFont::DemiBold : QFont::Normal;
    m_glyph.tooltip = m_glyph.toolTipFor(m_toolTip);
}

void TowerStatusGlyph::setDimmed(bool dimmed) { m_glyph.dimmed = dimmed; }

void TowerStatusGlyph::setToolTip(const QString& toolTip) {
    m_toolTip = toolTip;
    m_glyph.tooltip = m_glyph.toolTipFor(m_toolTip);
}

void TowerStatusGlyph::setAccessibilityLabel(const QString& label) { m_glyph.accessibilityLabel = label; }

} // namespace ombrix
