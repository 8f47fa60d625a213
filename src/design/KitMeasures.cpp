/*
 * Pure functions that turn shares, times and sizes into the drawn measures of the kit's candy bar,
 * icon and meter; iconInks alone keeps a colour table, built on its first call.
 */
#include "design/KitMeasures.h"

#include <algorithm>
#include <cmath>

namespace ombrix {

qreal KitMeasures::candyFilled(double share, qreal width) {
    // The negated test also sends NaN to 0. A share of 0.01 of 200 points gives 2, which is raised
    // to candyHeight, 6.
    if (!(share > 0))
        return 0;
    return std::min(std::max(qreal(share) * width, candyHeight), width);
}

// Maps sin(2.2 t) from −1..1 to 0..1, one full sweep about every 2π / 2.2 ≈ 2.86 seconds.
double KitMeasures::candyShuttle(double seconds) { return (std::sin(2.2 * seconds) + 1) * 0.5; }

double KitMeasures::candyBreath(double seconds) { return (std::sin(2.2 * seconds * 0.5) + 1) * 0.5; }

KitMeasures::IconSprite KitMeasures::iconSprite(qreal size) {
    const bool face = size >= 64;
    IconSprite icon;
    icon.sprite = face ? Pixels::face() : Pixels::calm();
    int columns = 0;
    for (const QString& row : icon.sprite)
        columns = std::max(columns, int(Pixels::cells(row).size()));
    // Keeps the division below from dividing by zero for an empty sprite.
    columns = std::max(columns, 1);
    const double fraction = face ? 0.62 : 0.7;
    // std::round takes halves away from zero.
    icon.cell = std::max(int(std::round(size * fraction / columns)), 1);
    icon.drawn = QSizeF(columns * icon.cell, icon.sprite.size() * icon.cell);
    return icon;
}

const QHash<QString, QColor>& KitMeasures::iconInks() {
    static const QHash<QString, QColor> inks{
        {QStringLiteral("#"), OmbTokens::House::ink.color()},   {QStringLiteral("o"), OmbTokens::light.paper.color()},
        {QStringLiteral("p"), OmbTokens::House::blush.color()}, {QStringLiteral("y"), OmbTokens::House::butter.color()},
        {QStringLiteral("w"), OmbTokens::light.card.color()},
    };
    return inks;
}

// Infinity and NaN fail isfinite and give 0.
double KitMeasures::meterShare(double value) { return std::isfinite(value) && value >= 0 ? std::min(value, 1.0) : 0.0; }

} // namespace ombrix
