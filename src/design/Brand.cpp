#include "design/Brand.h"

#include "design/TitleFont.h"

#include <QFontDatabase>

namespace ombrix {

Brand::Title Brand::title(const QString& text, qreal size) {
    QFont font = pixel(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, size * OmbTokens::PixelSize::tracking);
    return {pixelSpaces(text.toUpper()), font};
}

QFont Brand::pixel(qreal size) {
    QFont font = TitleFont::silkscreen();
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

} // namespace ombrix
