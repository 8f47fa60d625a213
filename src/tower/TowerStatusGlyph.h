#pragma once

#include "platform/ColorScheme.h"
#include "platform/StatusGlyph.h"
#include "tower/TowerGlyph.h"

#include <functional>

namespace ombrix {

// The tower glyph as the status item draws it: the button that `TowerGlyph::apply` sets, written into a
// `StatusGlyph`. The sprite goes in as the item's template image, the clock in the item's ink, the count in the
// palette's orange of the scheme it is made for; the tray's tooltip leads with a title the icon cannot hold.
class TowerStatusGlyph : public TowerGlyph::Button {
public:
    explicit TowerStatusGlyph(ColorScheme scheme) : m_scheme(scheme) {}

    using Face = std::function<StatusGlyph(const std::optional<TowerFrame>& frame, const WaitingFrame& waiting,
                                           double now, bool french, const QString& locale, ColorScheme scheme)>;

    // The status item's face for the latest frames at `now` (epoch ms).
    static StatusGlyph of(const std::optional<TowerFrame>& frame, const WaitingFrame& waiting, double now, bool french,
                          const QString& locale, ColorScheme scheme);
    // `of` with a memory of its last answer, given again while every argument is the same. An engine may send
    // hundreds of frames in a millisecond; one that changes nothing then costs a comparison instead of the tooltip's
    // formatting.
    static Face remembering();

    const StatusGlyph& glyph() const { return m_glyph; }

    void setImage(const std::optional<QImage>& image) override;
    void setImagePosition(TowerGlyph::Position position) override;
    void setTitle(const QString& title, TowerGlyph::TitleStyle style) override;
    void setDimmed(bool dimmed) override;
    void setToolTip(const QString& toolTip) override;
    void setAccessibilityLabel(const QString& label) override;

private:
    ColorScheme m_scheme;
    StatusGlyph m_glyph;
    // The glyph's own tooltip, before a title is put in front of it.
    QString m_toolTip;
};

} // namespace ombrix
