#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QStringList>

#include <optional>

namespace ombrix {

// The pixel sprites: one string per row, row 0 at the top, one character (grapheme) per cell. In the one-colour
// sprites "#" is ink and "." is empty; the face's inks "#", "o", "y", "w" and "p" take colours from the caller.
class Pixels {
public:
    using Sprite = QStringList;
    using Inks = QHash<QString, QColor>;

    // The five 11 × 11 moods of the character.
    static const Sprite& calm();
    static const Sprite& soon();
    static const Sprite& out();
    static const Sprite& waiting();
    static const Sprite& asleep();
    // The large coloured character, 21 × 18.
    static const Sprite& face();
    // The menu row's dot, 6 × 6.
    static const Sprite& dot();

    // One `cell`-sized square per "#" cell, in a space whose y axis points up: the bottom row lies on origin.y.
    static QPainterPath path(const Sprite& sprite, QPointF origin = {}, qreal cell = 1);
    // The sprite at `scale` pixels per cell, "#" cells in `color`, the rest transparent, for a device pixel ratio;
    // none for an empty sprite or a size no image can have. The same few images are asked for again and again (the
    // status glyph on every engine frame): they are remembered, and every answer for the same arguments shares one
    // image.
    static std::optional<QImage> image(const Sprite& sprite, const QColor& color, int scale,
                                       qreal devicePixelRatio = 1);
    // How many images are remembered at most; once full, remembering starts afresh.
    static constexpr qsizetype kRemembered = 64;
    // The same with each cell in the colour its character has in `inks`; characters without one stay transparent.
    static std::optional<QImage> image(const Sprite& sprite, const Inks& inks, int scale);

    // The cells of one row, one per grapheme.
    static QStringList cells(const QString& row);
};

} // namespace ombrix
