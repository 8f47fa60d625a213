#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

namespace ombrix {

// The small indeterminate circular indicator: eight spokes around a centre, the newest at full strength and each
// older one a little fainter, turned one spoke per tick.
struct SpinnerFace {
    static constexpr int kSpokes = 8;
    static constexpr int kTickMs = 80;
    static constexpr int kSize = 16; // the square it fills, in points

    int step = 0; // the spoke drawn strongest

    SpinnerFace next() const { return {(step + 1) % kSpokes}; }
    void paint(QPainter& painter, const QPointF& centre, const QColor& color) const;
};

} // namespace ombrix
