#pragma once

#include <functional>
#include <optional>

namespace ombrix {

// How a render settles on its height: it asks the view what height it wants, lays it out at that height, and asks
// again, until two passes in a row moved it by less than a point, or six passes were made.
class NativeShotFit {
public:
    // What the view wants now, in points; empty while it does not know yet.
    using Want = std::function<std::optional<double>()>;

    static constexpr double kLowest = 180;
    static constexpr double kHighest = 720;
    static constexpr int kMostPasses = 6;

    struct Outcome {
        double height = 0;
        int passes = 0;
    };

    NativeShotFit() = delete;

    // The height one answer asks for: rounded up, and held to kLowest…kHighest.
    static double held(double answer);

    // Runs the passes from `start`. `pass` lays the view out at each new height (and lets it settle); `want` is
    // asked before each pass, and none means the start height stays.
    static Outcome settle(double start, const Want& want, const std::function<void(double height)>& pass);
};

} // namespace ombrix
