#pragma once

#include "platform/ColorScheme.h"

class QColor;
class QLabel;
class QWidget;

namespace ombrix {

// What the kit's widgets read from around them, as a window passes it down to everything it holds: the colour
// scheme and the wish for reduced motion. A widget takes the nearest setting among itself and its ancestors;
// without one, the scheme follows the widget's palette and motion stays on.
class KitEnvironment {
public:
    KitEnvironment() = delete;

    static ColorScheme scheme(const QWidget* widget);
    static bool reduceMotion(const QWidget* widget);
    // Sets them for `widget` and what it holds, and redraws them.
    static void setScheme(QWidget* widget, ColorScheme scheme);
    static void setReduceMotion(QWidget* widget, bool reduce);
    // Gives a label its text colour, touching its palette only on a real change (each change restyles it).
    static void setTextColor(QLabel* label, const QColor& color);
};

} // namespace ombrix
