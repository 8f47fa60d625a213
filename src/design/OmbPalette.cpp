/*
 * Picks one of the two fixed palettes of the token table by scheme.
 */
#include "design/OmbPalette.h"

#include "design/OmbTokens.h"

namespace ombrix {

OmbPalette OmbPalette::of(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? OmbTokens::dark : OmbTokens::light;
}

} // namespace ombrix
