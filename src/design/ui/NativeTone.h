#pragma once

#include <QColor>

class QWidget;

namespace ombrix {

// The foreground styles of the accounts window's views, resolved against the appearance a widget stands in.
enum class NativeTone {
    primary,
    secondary,
    tertiary,
    accent,
    warning, // the platform's orange
    running, // the platform's green
    window,  // the window's opaque background
    claude,  // the "claude" agent kind's own tint
    destructive,
};

QColor nativeColor(NativeTone tone, const QWidget* widget);

} // namespace ombrix
