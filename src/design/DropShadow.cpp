#include "design/DropShadow.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ombrix {

namespace {

// One pass of a running-sum box blur along the rows of a premultiplied image's alpha whose colour is uniform.
void rowPass(std::vector<float>& alpha, int width, int height, int half) {
    std::vector<float> line(size_t(width), 0);
    const float span = float(2 * half + 1);
    for (int y = 0; y < height; ++y) {
        float* row = alpha.data() + size_t(y) * size_t(width);
        std::copy(row, row + width, line.begin());
        float sum = 0;
        for (int i = 0; i <= half && i < width; ++i)
            sum += line[size_t(i)];
        for (int i = 0; i < width; ++i) {
            row[i] = sum / span;
            const int out = i - half;
            const int in = i + half + 1;
            if (out >= 0)
                sum -= line[size_t(out)];
            if (in < width)
                sum += line[size_t(in)];
        }
    }
}

// The same pass down the columns, every column at once so that memory is read row after row: each column's sums
// take the same steps in the same order as a pass down that column alone, so the result is the same to the bit.
void columnPass(std::vector<float>& alpha, int width, int height, int half) {
    const std::vector<float> source = alpha;
    std::vector<float> sums(size_t(width), 0);
    const float span = float(2 * half + 1);
    const auto sourceRow = [&](int y) { return source.data() + size_t(y) * size_t(width); };
    for (int i = 0; i <= half && i < height; ++i) {
        const float* in = sourceRow(i);
        for (int x = 0; x < width; ++x)
            sums[size_t(x)] += in[x];
    }
    for (int y = 0; y < height; ++y) {
        float* row = alpha.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            row[x] = sums[size_t(x)] / span;
        if (const int out = y - half; out >= 0) {
            const float* gone = sourceRow(out);
            for (int x = 0; x < width; ++x)
                sums[size_t(x)] -= gone[x];
        }
        if (const int in = y + half + 1; in < height) {
            const float* come = sourceRow(in);
            for (int x = 0; x < width; ++x)
                sums[size_t(x)] += come[x];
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
            rowPass(alpha, width, height, half);
            columnPass(alpha, width, height, half);
        }
    const QColor opaque = QColor::fromRgbF(color.redF(), color.greenF(), color.blueF(), 1);
    // The shadow's colour at each of the 256 strengths a pixel can take.
    QRgb shades[256];
    for (int a = 0; a < 256; ++a)
        shades[a] = qPremultiply(qRgba(opaque.red(), opaque.green(), opaque.blue(), a));
    const float strength = color.alphaF();
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        const float* blurred = alpha.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            row[x] = shades[std::clamp(int(std::lround(blurred[x] * strength)), 0, 255)];
    }
    mask.setDevicePixelRatio(scale);
    painter.drawImage(area.topLeft() + offset, mask);
}

} // namespace ombrix
