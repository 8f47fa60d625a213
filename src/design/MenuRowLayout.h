#pragma once

#include "design/Brand.h"
#include "design/MenuRowContent.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <optional>

namespace ombrix {

// The numbers of the menu row: where each part of a row stands, and how wide a menu must be for its rows.
// Frames are in the row's own coordinates with the origin at the lower left and y growing upward, as the
// measurements are taken; the row flips them once when it paints.
class MenuRowLayout {
public:
    MenuRowLayout() = delete;

    static constexpr qreal indentStep = 12;
    static constexpr qreal gaugeWidth = 40;
    // The least room between a gauge's right edge and the row's trailing margin, where the detail stands.
    static constexpr qreal gaugeColumn = 100;
    static constexpr qreal height = 22;
    // Where titles stand until one of the menu's own titles has been measured.
    static constexpr qreal guessedTitleX = 21;
    static constexpr qreal selectionInset = 5;
    static constexpr qreal selectionRadius = 4;
    static constexpr qreal accessorySize = 16;
    static constexpr qreal gaugeHeight = 4;
    static constexpr qreal gaugeRadius = 2;

    // A system title measured in the same menu window: its x in a row's coordinates, its y above the bottom of
    // its own row, and its height.
    struct Measured {
        qreal x = 0;
        qreal y = 0;
        qreal height = 0;
        bool operator==(const Measured&) const = default;
    };

    struct Input {
        QSizeF size{0, height};
        MenuRowContent content;
        std::optional<Measured> measured;
        qreal labelHeight = 0;           // the title label's fitting height
        QSizeF detailSize;               // the detail's fitting size
        std::optional<QSizeF> checkSize; // absent when there is no check mark image
    };

    struct Frames {
        QRectF selection;
        QRectF title;
        std::optional<QRectF> detail;
        std::optional<QRectF> accessory; // the spinner's, the done mark's and the dot's box
        std::optional<QRectF> track;
        std::optional<QRectF> fill; // absent when hidden: no gauge, or nothing to fill
        std::optional<QRectF> check;
    };

    static Frames layOut(const Input& input);
    // The filled width of a gauge: nothing for 0, at least 4 points otherwise, at most the gauge.
    static qreal gaugeFill(double share);

    // The row's menu font and a title's field width in it, raised to a whole point.
    static QFont menuFont();
    static qreal fieldWidth(const QString& text);
    // A header's title: upper-cased, in the pixel font at the label size, one point tighter per letter.
    static Brand::Title pixelTitle(const QString& title);

    // The menu width these rows need; 0 for none.
    static qreal width(const QList<MenuRowContent>& contents, const std::optional<Measured>& measured = {});
    // The width plain rows with these titles and details need, with room for an accessory column if asked.
    static qreal width(const QStringList& titles, const QStringList& details, bool accessory,
                       const std::optional<Measured>& measured = {});
};

} // namespace ombrix
