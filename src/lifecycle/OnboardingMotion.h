#pragma once

#include "design/OmbTokens.h"

namespace ombrix {

// The welcome's motions as values at any moment t, in seconds since the change began: the page change, the icon's
// landing on the finale and the try page's check mark. Springs follow `springRemaining`, the app's one spring
// function; under reduced motion they give way to the 0.2 s ease-out, and slides and scales to opacity alone. The
// views draw these values and the films check them.
class OnboardingMotion {
public:
    OnboardingMotion() = delete;

    // How far the page slides in or out.
    static constexpr double slide = OmbTokens::Space::s24;

    // How far a page change has gone: 0 at its start, 1 at rest (the spring may pass 1 on the way).
    static double step(bool reduce, double t);
    // How long a page change runs before it is at rest.
    static double stepDuration(bool reduce);

    // Where a page stands during a change: a horizontal offset and an opacity.
    struct Look {
        double offset = 0;
        double opacity = 1;
        bool operator==(const Look&) const = default;
    };
    // The page that comes in: from the right going forward, from the left going back; a fade alone when reduced.
    static Look arriving(bool forward, bool reduce, double t);
    // The page that goes: to the left going forward, to the right going back.
    static Look leaving(bool forward, bool reduce, double t);

    // The try page's check mark as it arrives: it grows from 0.3 on the success spring while it fades in, or
    // only fades under reduced motion.
    static constexpr double markFromScale = 0.3;
    struct Mark {
        double scale = 1;
        double opacity = 1;
        bool operator==(const Mark&) const = default;
    };
    static Mark mark(bool reduce, double t);
    static double markDuration(bool reduce);
};

// The finale icon's arrival: before it lands it is small, turned and dropped; it lands on the success spring, or
// only fades in under reduced motion.
class Landing {
public:
    Landing() = delete;

    static constexpr double fromScale = 0.4;
    static constexpr double fromTurn = -14; // degrees
    static constexpr double fromDrop = OmbTokens::Space::s32 - 2;

    struct Look {
        double scale = 1;
        double turn = 0; // degrees
        double drop = 0; // points downwards
        double opacity = 1;
        bool operator==(const Look&) const = default;
    };
    // Before the landing starts (`landed` false) and once it is over.
    static Look rest(bool landed, bool reduce);
    // `t` seconds after the landing started.
    static Look at(bool reduce, double t);
    static double duration(bool reduce);
};

} // namespace ombrix
