/*
 * Computes the finale's confetti burst as a pure function of elapsed time: a fixed-seed generator
 * makes seventy launch records once, and each frame turns them into positioned, rotated, fading
 * squares for a painter. Bits come from five generator draws each in a set order, so the same
 * pieces appear every run. Positions follow a thrown path, launch velocity times t plus gravity
 * times t squared, and the opacity falls linearly over the burst's duration.
 */
#include "lifecycle/Confetti.h"

#include "design/OmbTokens.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombrix {

namespace {

constexpr quint64 kSeed = 0x4F4D42; // "OMB"
constexpr quint64 kMultiplier = 6364136223846793005ULL;
constexpr quint64 kIncrement = 1442695040888963407ULL;
constexpr double kGravity = 520;

// A 64-bit linear congruential generator; each draw advances it once and answers a number in [0, 1).
class Draws {
public:
    // Answers the top 31 bits of the state over 2^31: a state of 2^63 gives 2^30 / 2^31 = 0.5.
    double next() {
        m_state = m_state * kMultiplier + kIncrement; // wraps modulo 2^64
        return double(m_state >> 33) / double(1ULL << 31);
    }

private:
    quint64 m_state = kSeed;
};

} // namespace

const QList<Confetti::Bit>& Confetti::bits() {
    static const QList<Bit> made = [] {
        Draws draws;
        QList<Bit> bits;
        bits.reserve(count);
        for (int i = 0; i < count; ++i) {
            // Five draws per bit, in this order.
            const double angle = (draws.next() - 0.5) * 2.2 - std::numbers::pi / 2;
            // From 260 up to, but not including, 580 points per second.
            const double speed = draws.next() * 320 + 260;
            const double spin = (draws.next() - 0.5) * 12;
            const double size = draws.next() < 0.5 ? 6 : 9;
            // The modulo keeps the index within 0 to 4 even if the product rounds up to 5.
            const int color = int(draws.next() * 5) % 5;
            bits.append({angle, speed, spin, size, color});
        }
        return bits;
    }();
    return made;
}

const QList<OmbColor>& Confetti::colors() {
    static const QList<OmbColor> made = [] {
        QList<OmbColor> colors{OmbTokens::House::butter, OmbTokens::House::blush};
        for (const OmbColor& stop : OmbTokens::Candy::stops())
            colors.append(OmbColor{stop.hex, 1});
        return colors;
    }();
    return made;
}

QList<Confetti::Piece> Confetti::pieces(QSizeF canvas, double t) {
    QList<Piece> pieces;
    // Written as a negated range check so that a NaN t also yields no pieces.
    if (!(t >= 0 && t < duration))
        return pieces;
    // Linear fade from 1 at the start: at t = 1.3 it is 0.5.
    const double fade = std::max(0.0, 1 - t / duration);
    const QList<OmbColor>& palette = colors();
    pieces.reserve(count);
    for (const Bit& bit : bits()) {
        const double x = canvas.width() * 0.5 + t * std::cos(bit.angle) * bit.speed;
        // Straight-up piece at 260 pt/s, t = 1: y = 0.3h − 260 + 520 = 0.3h + 260, already falling
        // below its start.
        const double y = canvas.height() * rise + t * std::sin(bit.angle) * bit.speed + kGravity * t * t;
        pieces.append({QPointF(x, y), t * bit.spin, bit.size, palette[bit.color].color(), fade});
    }
    return pieces;
}

void Confetti::draw(QPainter& painter, QSizeF canvas, double t) {
    // Taken once before the loop, so every piece multiplies the painter's own opacity rather than
    // the previous piece's.
    const double base = painter.opacity();
    for (const Piece& piece : pieces(canvas, t)) {
        painter.save();
        painter.setOpacity(base * piece.opacity);
        painter.translate(piece.centre);
        // QPainter rotates in degrees; the piece's turn is in radians.
        painter.rotate(piece.turn * 180 / std::numbers::pi);
        painter.fillRect(QRectF(-piece.size / 2, -piece.size / 2, piece.size, piece.size), piece.color);
        painter.restore();
    }
}

} // namespace ombrix
