/*
 * Converts the packed channels and the opacity into a floating-point Qt colour.
 */
#include "design/OmbColor.h"

namespace ombrix {

QColor OmbColor::color() const {
    return QColor::fromRgbF(float(red() / 255.0), float(green() / 255.0), float(blue() / 255.0), float(alpha));
}

} // namespace ombrix
