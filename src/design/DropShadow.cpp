#include "design/DropShadow.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ombrix {

namespace {

// One pass of a running-sum box blur over the alpha of a premultiplied image whose colour is uniform.
void boxPass(std::vector<float>& alpha, int width, int height, int half, bool horizontal) {
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    std::vector<float> line(size_t(length), 0);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& {
            return horizontal ? alpha[size_t(l) * size_t(width) + size_t(i)]
                              : alpha[size_t(i) * size_t(width) + size_t(l)];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        float sum = 0;
        const float span = float(2 * half + 1);
        for (int i = -half; i <= half; ++i)
            if (i >= 0 && i < length)
                sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            at(i) = sum / span;
            const int out = i - half;
            const int in = i + half + 1;
            if (out >= 0)
                sum -= line[size_t(out)];
            if (in < length)
                sum += line[size_t(in)];
        }
    }
}

} // namespace

void DropShadow::draw(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, QPointF offset) {
    if (shape.isEmpty() || color.alpha() == 0)
        return;
    const QTransform world = painter.worldTransform();
    const qreal scale =
        std::max<qreal>(1, painter.device()->devicePixelRatioF() * std::sqrt(std::abs(world.determinant())));
    const qreal margin = std::max<qreal>(0, radius) * 1.5 + 1;
    const QRectF area = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const int width = int(std::ceil(area.width() * scale));
    const int height = int(std::ceil(area.height() * scale));
    if (width <= 0 || height <= 0 || qint64(width) * height > 16'000'000)
        return;

    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter shapePainter(&mask);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        shapePainter.scale(scale, scale);
        shapePainter.translate(-area.topLeft());
        shapePainter.fillPath(shape, Qt::black);
    }
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = float(qAlpha(row[x]));
    }
    // Three box passes come close to the Gaussian blur a shadow radius stands for (sigma about half the radius).
    const qreal sigma = radius * 0.5 * scale;
    // A box 2 × half + 1 wide, three times over, has about that sigma.
    const int half = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) * 0.5));
    if (half > 0)
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(alpha, width, height, half, true);
            boxPass(alpha, width, height, half, false);
        }
    const QColor opaque = QColor::fromRgbF(color.redF(), color.greenF(), color.blueF(), 1);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a =
                std::clamp(int(std::lround(alpha[size_t(y) * size_t(width) + size_t(x)] * color.alphaF())), 0, 255);
            row[x] = qPremultiply(qRgba(opaque.red(), opaque.green(), opaque.blue(), a));
        }
    }
    mask.setDevicePixelRatio(scale);
    painter.drawImage(area.topLeft() + offset, mask);
}

} // namespace ombrix
