#pragma once

// Qt's moc reads this header too; it cannot parse <numbers> before another standard header has set up the
// library's configuration macros.
#include <QtGlobal>

#include <numbers>

namespace ombrix {

// One motion spring: undamped angular frequency (radians per second) and damping ratio (below 1 it overshoots).
struct OmbSpring {
    double omega;
    double zeta;

    constexpr OmbSpring(double omega, double zeta) : omega(omega), zeta(zeta) {}

    constexpr double stiffness() const { return omega * omega; }
    constexpr double damping() const { return omega * (zeta + zeta); }
    // The period of the undamped spring, in seconds.
    constexpr double response() const { return 2 * std::numbers::pi / omega; }

    friend constexpr bool operator==(const OmbSpring&, const OmbSpring&) = default;
};

} // namespace ombrix
