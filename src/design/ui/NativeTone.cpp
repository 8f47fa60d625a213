/*
 * Maps a tone to a colour for the scheme of the given widget. Text tones, accent and destructive
 * come from the light or dark palette. Warning, running and window use the light or dark Native
 * pair, and claude has one colour for both schemes.
 */
#include "design/ui/NativeTone.h"

#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"

namespace ombrix {

QColor nativeColor(NativeTone tone, const QWidget* widget) {
    const bool dark = KitEnvironment::scheme(widget) == ColorScheme::dark;
    // Picks the palette once, so every palette-based tone below follows the same scheme.
    const OmbPalette palette = dark ? OmbTokens::dark : OmbTokens::light;
    namespace Native = OmbTokens::Native;
    switch (tone) {
    case NativeTone::primary:
        return palette.text.color();
    case NativeTone::secondary:
        return palette.text2.color();
    case NativeTone::tertiary:
        return palette.text3.color();
    case NativeTone::accent:
        return palette.accent.color();
    case NativeTone::warning:
        return (dark ? Native::orangeDark : Native::orangeLight).color();
    case NativeTone::running:
        return (dark ? Native::greenDark : Native::greenLight).color();
    case NativeTone::window:
        return (dark ? Native::windowDark : Native::windowLight).color();
    case NativeTone::claude:
        return Native::claude.color();
    case NativeTone::destructive:
        return palette.out.color();
    }
    // Reached only for a value outside the enumerators, which falls back to the primary text
    // colour.
    return palette.text.color();
}

} // namespace ombrix
