#include "platform/StatusGlyph.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

QFont titleFont(QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(int(StatusGlyph::kTitlePixelSize));
    font.setWeight(weight);
    return font;
}

// The template's shape in one colour.
QImage inked(const QImage& image, const QColor& ink) {
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), ink);
    return tinted;
}

} // namespace

QColor StatusGlyph::ink(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(255, 255, 255, 235) : QColor(0, 0, 0, 217);
}

QImage StatusGlyph::render(ColorScheme scheme, double scale) const {
    const bool showsTitle = imagePosition == ImagePosition::leading && !title.isEmpty();
    const bool showsImage = image && !image->isNull();
    const QFont font = titleFont(titleWeight);
    const QFontMetricsF metrics(font);
    const double titleWidth = showsTitle ? std::ceil(metrics.horizontalAdvance(title)) : 0;
    const double imageWidth = showsImage || !showsTitle ? kImageSide : 0;
    const double width = std::ceil(imageWidth + (showsTitle ? (showsImage ? kTitleGap : 0) + titleWidth : 0));
    const double k = scale > 0 ? scale : 1;

    QImage icon(QSize(int(std::ceil(std::max(width, kHeight) * k)), int(std::ceil(kHeight * k))),
                QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(k, k);
    if (dimmed)
        painter.setOpacity(kDimmedOpacity);
    // A glyph narrower than the icon sits in its middle.
    const double left = (std::max(width, kHeight) - width) / 2;
    if (showsImage) {
        const QRectF square(left, (kHeight - kImageSide) / 2, kImageSide, kImageSide);
        // Pixel sprites keep their hard edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(square, inked(*image, ink(scheme)));
    }
    if (showsTitle) {
        painter.setFont(font);
        painter.setPen(titleColour.value_or(ink(scheme)));
        const double x = left + (showsImage ? kImageSide + kTitleGap : 0);
        const double baseline = (kHeight + metrics.capHeight()) / 2;
        painter.drawText(QPointF(x, baseline), title);
    }
    painter.end();
    icon.setDevicePixelRatio(k);
    return icon;
}

} // namespace ombrix
