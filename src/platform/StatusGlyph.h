#pragma once

#include "platform/ColorScheme.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <optional>

namespace ombrix {

// What the status item shows: an image, perhaps followed by a title, perhaps drawn faded, with its tooltip and the
// label that assistive technologies read. The tray has no title beside its icon, so the title is drawn into it.
struct StatusGlyph {
    enum class ImagePosition { imageOnly, leading };

    // A template: only its alpha counts, inked for the appearance the icon is drawn for.
    std::optional<QImage> image;
    ImagePosition imagePosition = ImagePosition::imageOnly;
    QString title;
    // Absent: the appearance's text colour.
    std::optional<QColor> titleColour;
    QFont::Weight titleWeight = QFont::Normal;
    bool dimmed = false;
    QString tooltip;
    QString accessibilityLabel;

    friend bool operator==(const StatusGlyph& a, const StatusGlyph& b) {
        return a.image == b.image && a.imagePosition == b.imagePosition && a.title == b.title &&
               a.titleColour == b.titleColour && a.titleWeight == b.titleWeight && a.dimmed == b.dimmed &&
               a.tooltip == b.tooltip && a.accessibilityLabel == b.accessibilityLabel;
    }

    // The icon's height in points; its width grows with the title.
    static constexpr double kHeight = 22;
    // The image is fitted into a square of this side.
    static constexpr double kImageSide = 16.5;
    static constexpr double kTitlePixelSize = 13;
    static constexpr double kTitleGap = 1;
    // A dimmed glyph is drawn at this opacity.
    static constexpr double kDimmedOpacity = 0.45;

    // The icon as the tray shows it, `scale` pixels per point, transparent around what it draws.
    QImage render(ColorScheme scheme, double scale) const;
    // The ink of a template image and of an uncoloured title.
    static QColor ink(ColorScheme scheme);
};

} // namespace ombrix
