#pragma once

#include "design/OmbColor.h"
#include "platform/ColorScheme.h"

namespace ombrix {

// The thirteen colours of one appearance.
struct OmbPalette {
    OmbColor paper; // background
    OmbColor card;  // surfaces
    OmbColor raised;
    OmbColor text; // text, strongest to weakest
    OmbColor text2;
    OmbColor text3;
    OmbColor line;  // separators
    OmbColor glass; // translucent backdrop
    OmbColor accent;
    OmbColor calm; // the tones of the tower frame
    OmbColor soon;
    OmbColor out;
    OmbColor waiting; // a session that waits on the user

    // The dark palette for the dark scheme, the light one for any other.
    static OmbPalette of(ColorScheme scheme);

    friend constexpr bool operator==(const OmbPalette&, const OmbPalette&) = default;
};

} // namespace ombrix
