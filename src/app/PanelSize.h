#pragma once

#include "accounts/records/AccountsPageState.h"
#include "accounts/service/AccountsRoute.h"

#include <QRectF>

#include <optional>

namespace ombrix {

// The popover's size: always 420 points wide; its height follows the screen shown, the page, the height the
// accounts window measured of its content and whether a notice banner shows, within what the screen allows.
class PanelSize {
public:
    static constexpr double kWidth = 420;
    // The height the popover never exceeds, and the one it starts with before anything is known.
    static constexpr double kTallest = 720;
    static constexpr double kShortest = 180;
    static constexpr double kStartHeight = 660;
    // The limit when the screen under the status item is unknown.
    static constexpr double kUnknownScreenLimit = 724;

    // The tallest the popover may be on a screen whose area free of panels is `available` (none: not known).
    static double limit(const std::optional<QRectF>& available);

    // The height of a popover that floats (Wayland) and is shown: the compositor centred it on its screen,
    // `screenHeight` high, at a height no shorter than `shortest`, and keeps its top where it is. It grows only as far
    // as keeps its bottom as far from the screen's edge as the limit keeps; what is left scrolls until the next
    // opening.
    static double whileFloating(double height, double shortest, double screenHeight);

    // The popover's height.
    static double height(const AccountsRoute& route, const std::optional<AccountsPageState>& state,
                         std::optional<double> measured, bool notice, double limit);
};

} // namespace ombrix
