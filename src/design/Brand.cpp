/*
 * Builds the brand's fonts and gradient from the design tokens, and lays digits out at one common
 * width. Titles go through the pixel font and pixelSpaces, while body fonts start from the
 * desktop's general system font. figuresWidth and drawFigures both use digitCell, so a width
 * measured by one matches what the other draws.
 */
#include "design/Brand.h"

#include "design/TitleFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace ombrix {

Brand::Title Brand::title(const QString& text, qreal size) {
    QFont font = pixel(size);
    // Tracking scales with size: at size 10 the spacing is 10 × the tracking token.
    font.setLetterSpacing(QFont::AbsoluteSpacing, size * OmbTokens::PixelSize::tracking);
    return {pixelSpaces(text.toUpper()), font};
}

QFont Brand::pixel(qreal size) {
    QFont font = TitleFont::silkscreen();
    // Rounding and clamping to at least 1 keeps a size such as 0.4 a valid 1-pixel font.
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

QString Brand::pixelSpaces(const QString& text) {
    QString spaced = text;
    spaced.replace(QChar(0x202F), QChar(0x00A0));
    return spaced;
}

QLinearGradient Brand::candy(bool square) {
    QLinearGradient gradient = square ? QLinearGradient(0, 0, 1, 1) : QLinearGradient(0, 0.5, 1, 0.5);
    // ObjectMode maps 0..1 onto the filled shape's bounds, so either line spans any size.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    const QList<OmbColor> stops = OmbTokens::Candy::stops();
    for (qsizetype i = 0; i < stops.size(); ++i)
        gradient.setColorAt(stops.size() > 1 ? qreal(i) / qreal(stops.size() - 1) : 0, stops[i].color());
    return gradient;
}

QColor Brand::ink() { return OmbTokens::House::ink.color(); }

QFont Brand::body(qreal size, QFont::Weight weight) {
    // No rounded system design exists on Linux desktops: the desktop's own interface font stands in.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

QFont Brand::body(qreal size, QFont::Weight weight, qreal tracking) {
    QFont font = body(size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

namespace {

// The widest advance among '0' to '9' is the cell every digit takes.
qreal digitCell(const QFontMetricsF& metrics) {
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

bool isFigure(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

qreal Brand::figuresWidth(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    qreal width = 0;
    for (const QChar c : text)
        width += isFigure(c) ? cell : metrics.horizontalAdvance(c);
    return width;
}

void Brand::drawFigures(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    painter.save();
    painter.setFont(font);
    qreal x = baseline.x();
    for (const QChar c : text) {
        const qreal advance = metrics.horizontalAdvance(c);
        if (isFigure(c)) {
            // A digit with advance 6 in a cell of 8 starts 1 in, and the pen still moves the full
            // 8.
            painter.drawText(QPointF(x + (cell - advance) / 2, baseline.y()), QString(c));
            x += cell;
        } else {
            painter.drawText(QPointF(x, baseline.y()), QString(c));
            x += advance;
        }
    }
    painter.restore();
}

} // namespace ombrix
