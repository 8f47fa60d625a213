#include "design/DropShadow.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

QImage shadowOf(const QPainterPath& shape, qreal radius, QPointF offset, qreal scale) {
    QImage image(QSize(100, 100) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DropShadow::draw(painter, shape, QColor(0, 0, 0, 128), radius, offset);
    return image;
}

int alphaAt(const QImage& image, qreal x, qreal y) {
    const qreal scale = image.devicePixelRatio();
    return qAlpha(image.pixel(int(x * scale), int(y * scale)));
}

TEST(DropShadow, SpreadsAroundTheShapeMovedByItsOffsetAndFadesOut) {
    QPainterPath square;
    square.addRect(30, 30, 40, 40);
    for (const qreal scale : {1.0, 2.0}) {
        const QImage image = shadowOf(square, 8, {0, 4}, scale);
        EXPECT_NEAR(alphaAt(image, 50, 54), 128, 3) << "the middle keeps the colour's alpha";
        EXPECT_GT(alphaAt(image, 50, 75), 0) << "spread below the moved shape";
        EXPECT_GT(alphaAt(image, 50, 75), alphaAt(image, 50, 29)) << "moved down";
        EXPECT_EQ(alphaAt(image, 50, 99), 0) << "gone well beyond the radius";
        EXPECT_EQ(alphaAt(image, 5, 5), 0);
    }
    // No radius: a hard copy of the shape.
    const QImage hard = shadowOf(square, 0, {0, 1}, 1);
    EXPECT_EQ(alphaAt(hard, 50, 70), 128);
    EXPECT_EQ(alphaAt(hard, 50, 72), 0);
    // Nothing to draw: an empty shape or a clear colour.
    const QImage empty = shadowOf(QPainterPath(), 8, {}, 1);
    EXPECT_EQ(alphaAt(empty, 50, 50), 0);
}

} // namespace
} // namespace ombrix
