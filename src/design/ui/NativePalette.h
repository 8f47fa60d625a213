#pragma once

#include "platform/ColorScheme.h"

#include <QPalette>

class QWidget;

namespace ombrix {

// The widgets' own palette for each appearance, made from the kit's colours: what Qt draws by itself (scroll bars,
// combo boxes, text fields, menus, message boxes, tooltips, plain labels) follows the scheme like everything the
// kit paints. One palette per scheme; the active and inactive looks are the same, a disabled control fades.
class NativePalette {
public:
    NativePalette() = delete;

    static QPalette of(ColorScheme scheme);

    // Gives every window of the application the palette of `scheme`, the ones to come included: the popover, its
    // sheets and boxes, every menu and tooltip.
    static void applyToApplication(ColorScheme scheme);
    // Gives one window and what it holds the palette and the scheme, whatever the application's are.
    static void apply(QWidget* window, ColorScheme scheme);
};

} // namespace ombrix
