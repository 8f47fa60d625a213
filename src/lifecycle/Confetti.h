#pragma once

#include "design/OmbColor.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace ombrix {

// The finale's burst of confetti, a pure function of the time since it began: the same seventy pieces on every
// run, thrown up in a fan from the middle of the canvas and falling back while they fade. Nothing shows outside
// 0 ≤ t < 2.6 s.
class Confetti {
public:
    Confetti() = delete;

    static constexpr double duration = 2.6;
    static constexpr double rise = 0.3; // where the burst starts, as a fraction of the height from the top
    static constexpr int count = 70;

    struct Bit {
        double angle; // radians, direction of launch
        double speed; // points per second
        double spin;  // radians per second
        double size;  // side of the square piece
        int color;    // index into colors()
        bool operator==(const Bit&) const = default;
    };
    // Made once, on first use, from a fixed seed.
    static const QList<Bit>& bits();
    static const QList<OmbColor>& colors();

    // One piece as drawn at a moment.
    struct Piece {
        QPointF centre;
        double turn; // radians
        double size;
        QColor color;
        double opacity;
    };
    static QList<Piece> pieces(QSizeF canvas, double t);
    // Draws the pieces at t, each on its own saved state of the painter, at the painter's opacity times the fade.
    static void draw(QPainter& painter, QSizeF canvas, double t);
};

} // namespace ombrix
