#pragma once

#include "design/OmbTokens.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPointF>
#include <QString>

class QPainter;

namespace ombrix {

// The brand's typography and colours: pixel-font titles, the candy gradient, the ink and the body font.
class Brand {
public:
    Brand() = delete;

    // A title set in the pixel font: the text to draw and the font that draws it, tracking included.
    struct Title {
        QString text;
        QFont font;
        bool operator==(const Title&) const = default;
    };

    // The text upper-cased (full, locale-independent case mapping) with its narrow no-break spaces widened, in
    // the pixel font at `size`, its letters `size` × tracking closer.
    static Title title(const QString& text, qreal size = OmbTokens::PixelSize::title);
    // A copy of the one pixel font with only its size replaced.
    static QFont pixel(qreal size);
    // The pixel font has no narrow no-break space (U+202F): it becomes a no-break space (U+00A0).
    static QString pixelSpaces(const QString& text);
    // Through the candy stops, evenly spaced, over whatever it fills: corner to corner (top-left to bottom-right)
    // when `square`, left to right otherwise.
    static QLinearGradient candy(bool square);
    static QColor ink();
    // The body font at `size` points and `weight`.
    static QFont body(qreal size = OmbTokens::TextSize::control, QFont::Weight weight = QFont::Normal);
    // The same with its letters `tracking` points further apart (closer when negative).
    static QFont body(qreal size, QFont::Weight weight, qreal tracking);

    // Figures of equal width, for numbers that change in place: every digit takes the cell of the font's widest
    // digit, centred in it; other characters keep their own advance. Qt cannot ask a font for its tabular figures,
    // so the cells are laid out here.
    static qreal figuresWidth(const QString& text, const QFont& font);
    static void drawFigures(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font);
};

// The accounts window's name for the body font.
class NativeType {
public:
    NativeType() = delete;
    static QFont font(qreal size, QFont::Weight weight = QFont::Normal) { return Brand::body(size, weight); }
};

} // namespace ombrix
