/*
 * Draws the spinner as eight round-capped spokes from radius 3.5 to 6.5 around `centre`, each
 * spoke's alpha scaled down by 0.1 for every tick it trails `step`, inside a save/restore pair so
 * the caller's pen survives.
 */
#include "design/SpinnerFace.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <numbers>

namespace ombrix {

namespace {

constexpr qreal kInner = 3.5;
constexpr qreal kOuter = 6.5;
constexpr qreal kStroke = 1.5;
constexpr qreal kFadePerSpoke = 0.1;

} // namespace

void SpinnerFace::paint(QPainter& painter, const QPointF& centre, const QColor& color) const {
    painter.save();
    for (int i = 0; i < kSpokes; ++i) {
        // Adding kSpokes keeps the remainder non-negative: with step 2, spoke 2 gets age 0 (full),
        // spoke 1 age 1 (×0.9), spoke 3 age 7 (×0.3).
        const int age = (step - i + kSpokes) % kSpokes;
        QColor spoke = color;
        spoke.setAlphaF(float(color.alphaF() * (1.0 - age * kFadePerSpoke)));
        const qreal angle = 2 * std::numbers::pi * i / kSpokes;
        // Angle 0 gives (0, -1), straight up in y-down coordinates, so spoke indices run clockwise
        // from twelve o'clock.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.setPen(QPen(spoke, kStroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + direction * kInner, centre + direction * kOuter);
    }
    painter.restore();
}

} // namespace ombrix
