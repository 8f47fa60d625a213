#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace ombrix {

// A soft shadow of a shape: the shape filled in `color`, blurred by `radius` points, moved by `offset`. It spreads
// about `radius` points beyond the shape, so whoever draws one keeps that much room around it.
class DropShadow {
public:
    DropShadow() = delete;
    static void draw(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, QPointF offset);
};

} // namespace ombrix
