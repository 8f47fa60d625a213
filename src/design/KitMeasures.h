#pragma once

#include "design/OmbTokens.h"
#include "design/Pixels.h"

#include <QColor>
#include <QHash>
#include <QSizeF>

namespace ombrix {

// The numbers behind the kit's components: what a bar fills, where its shuttle stands, which sprite the icon
// draws at which cell size, how a meter fills and how a pressed button looks.
class KitMeasures {
public:
    KitMeasures() = delete;

    // The candy bar's height: 6 points.
    static constexpr qreal candyHeight = OmbTokens::Space::s4 + 2;
    // The filled width of a candy bar: nothing for a share of 0 or less; otherwise at least the bar's height
    // (so a sliver still shows its round end) and at most the whole width.
    static qreal candyFilled(double share, qreal width);
    // Where the indeterminate shuttle stands at `seconds`, from 0 to 1.
    static double candyShuttle(double seconds);
    // The reduced-motion bar breathes at half the shuttle's pace, from 0.35 to 1.
    static double candyBreath(double seconds);
    static double candyBreathOpacity(double m) { return m * 0.65 + 0.35; }
    static constexpr qreal candyShuttleWidth = 0.28; // of the bar's width

    // The in-app icon: the face from 64 points up, the calm sprite below.
    struct IconSprite {
        Pixels::Sprite sprite;
        int cell = 1; // points per sprite cell
        QSizeF drawn; // the sprite's drawn size
    };
    static IconSprite iconSprite(qreal size);
    // Sprite character -> colour of the icon's sprite.
    static const QHash<QString, QColor>& iconInks();

    // The share a meter fills: min(value, 1) for a finite value of at least 0, nothing otherwise.
    static double meterShare(double value);

    // The app's own buttons while pressed: dimmed, and a little smaller unless motion is reduced.
    static constexpr double pressOpacity = 0.65;
    static constexpr double pressScale = 0.992;
    static double pressedOpacity(bool pressed) { return pressed ? pressOpacity : 1.0; }
    static double pressedScale(bool pressed, bool reduceMotion) { return pressed && !reduceMotion ? pressScale : 1.0; }
};

} // namespace ombrix
