#include "design/DropShadow.h"
#include "support/TestSupport.h"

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

// Shadows of several shapes, radii, colours and scales, each in a cell of its own, side by side: the scale is the
// painter's, which the shadow reads as a display's. The kept picture (tests/fixtures/drop-shadows.png) was drawn by
// the first blur, which ran down each column alone; whatever blurs now must draw the same pixels.
// With OMBRIX_RECORD_SHADOWS=1 the test writes the picture instead of comparing (for a change meant to alter it).
QImage shadowSheet() {
    constexpr int kCell = 60;
    const qreal scales[] = {1, 1.5, 2, 3};
    const qreal radii[] = {0.5, 3, 8, 15.36};
    QPainterPath rounded;
    rounded.addRoundedRect(18, 18, 24, 24, 5.5, 5.5);
    QPainterPath ellipse;
    ellipse.addEllipse(21, 15, 18, 30);
    QPainterPath bar;
    bar.addRect(6, 29, 48, 2);
    const QPainterPath shapes[] = {rounded, ellipse, bar};
    QColor glow(255, 120, 170);
    glow.setAlphaF(0.35f);
    const QColor colours[] = {QColor(0, 0, 0, 128), glow};

    const int columns = int(std::size(radii)) * 2;
    const int rows = int(std::size(shapes) * std::size(scales));
    const int side = int(kCell * scales[std::size(scales) - 1]);
    QImage sheet(columns * side, rows * side, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    int row = 0;
    for (const QPainterPath& shape : shapes)
        for (const qreal scale : scales) {
            int column = 0;
            for (const qreal radius : radii)
                for (const QColor& colour : colours) {
                    painter.save();
                    painter.translate(column * side, row * side);
                    painter.scale(scale, scale);
                    DropShadow::draw(painter, shape, colour, radius, {0, radius / 3});
                    painter.restore();
                    ++column;
                }
            ++row;
        }
    return sheet;
}

TEST(DropShadow, DrawsTheSamePixelsAsTheKeptPicture) {
    const QString name = QStringLiteral("drop-shadows.png");
    const QImage drawn = shadowSheet();
    if (qEnvironmentVariableIntValue("OMBRIX_RECORD_SHADOWS") != 0) {
        ASSERT_TRUE(drawn.save(test::fixturePath(name)));
        return;
    }
    // Compared as drawn, premultiplied: Qt's ways of unpremultiplying for a PNG round a half differently from one
    // processor to another, and bringing the kept picture back to premultiplied values undoes either rounding.
    const QImage kept =
        QImage(test::fixturePath(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(kept.size(), drawn.size());
    int differ = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differ += drawn.pixel(x, y) != kept.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    if (differ != 0)
        drawn.save(test::outputPath(QStringLiteral("design/differs-") + name));
}

} // namespace
} // namespace ombrix
