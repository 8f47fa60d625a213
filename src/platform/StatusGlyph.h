#pragma once

#include "platform/ColorScheme.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <optional>

namespace ombrix {

// What the status item shows: an image, perhaps followed by a title, perhaps drawn faded, with its tooltip and the
// label that assistive technologies read. A tray shows a square icon of about 22 pixels, which holds the image and
// a title of a character or two (the waiting count); a longer title (a clock time) would be too small to read, so
// the tray's tooltip leads with it instead. The panel's colour is unknown, so whatever the icon draws has a
// halo of the opposite tone: it reads on a dark panel and on a light one.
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
    // What the tray shows on hover (see `toolTipFor`).
    QString tooltip;
    QString accessibilityLabel;

    friend bool operator==(const StatusGlyph& a, const StatusGlyph& b) {
        return a.image == b.image && a.imagePosition == b.imagePosition && a.title == b.title &&
               a.titleColour == b.titleColour && a.titleWeight == b.titleWeight && a.dimmed == b.dimmed &&
               a.tooltip == b.tooltip && a.accessibilityLabel == b.accessibilityLabel;
    }

    // The icon's side in points.
    static constexpr double kSide = 22;
    // The image is fitted into a square of this side, in the middle of the icon.
    static constexpr double kImageSide = 16.5;
    // A title in the icon stands in its top right corner, at this size.
    static constexpr double kTitlePixelSize = 12;
    // The longest title that reads in the icon: the waiting count up to 99.
    static constexpr qsizetype kLongestTitleInIcon = 2;
    // The halo's width in points.
    static constexpr double kHalo = 1;
    // A dimmed glyph is drawn at this opacity.
    static constexpr double kDimmedOpacity = 0.45;

    // Whether the icon draws the title: a title shown beside the image, short enough to read at the icon's size.
    bool titleInIcon() const;
    // The tray's tooltip for the glyph's own text: a title shown beside the image that the icon cannot hold (the
    // clock time) comes first, on a line of its own and without the space that parts it from the image.
    QString toolTipFor(const QString& text) const;

    // The glyph as its icon is drawn: only what `render` reads, so that two glyphs that draw the same icon have the
    // same face.
    StatusGlyph face() const;
    // The square icon as the tray shows it, `scale` pixels per point, transparent around what it draws.
    QImage render(ColorScheme scheme, double scale) const;
    // The ink of a template image and of an uncoloured title.
    static QColor ink(ColorScheme scheme);
    // The halo around something drawn in `colour`: whichever of the two schemes' inks stands out more from it.
    static QColor halo(const QColor& colour);
};

} // namespace ombrix
