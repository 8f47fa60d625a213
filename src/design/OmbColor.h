#pragma once

#include <QColor>
#include <QtGlobal>

namespace ombrix {

// One design colour: 0xRRGGBB (bits 24 to 31 unused) and an opacity from 0 to 1.
struct OmbColor {
    quint32 hex;
    double alpha;

    constexpr OmbColor(quint32 hex, double alpha) : hex(hex), alpha(alpha) {}

    constexpr int red() const { return int((hex >> 16) & 0xFF); }
    constexpr int green() const { return int((hex >> 8) & 0xFF); }
    constexpr int blue() const { return int(hex & 0xFF); }

    // The colour in sRGB, each channel divided by 255 as a floating-point number; a new value on every read.
    QColor color() const;

    friend constexpr bool operator==(const OmbColor&, const OmbColor&) = default;
};

} // namespace ombrix
