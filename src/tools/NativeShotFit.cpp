/*
 * Rounds and clamps each height the view asks for, then runs layout passes until that height holds
 * steady or the pass limit is reached.
 */
#include "tools/NativeShotFit.h"

#include <cmath>

namespace ombrix {

double NativeShotFit::held(double answer) {
    const double up = std::ceil(answer);
    // Example: 150.2 rounds up to 151 and is raised to 180; 400.3 gives 401.
    if (up < kLowest)
        return kLowest;
    // 720 and above is the tallest panel the window ever gets.
    if (up >= kHighest)
        return kHighest;
    return up;
}

NativeShotFit::Outcome NativeShotFit::settle(double start, const Want& want,
                                             const std::function<void(double height)>& pass) {
    double current = start;
    int countdown = kMostPasses - 1;
    int steady = 0;
    Outcome outcome;
    for (;;) {
        std::optional<double> answer;
        if (want)
            answer = want();
        const double height = answer ? held(*answer) : current;
        pass(height);
        ++outcome.passes;
        outcome.height = height;
        if (countdown == 0)
            break;
        --countdown;
        // A move under one point extends the steady run. Two such moves in a row stop the loop, so
        // a first answer equal to `start` ends after two passes and a different one that then
        // holds ends after three.
        steady = std::abs(height - current) < 1 ? steady + 1 : 0;
        if (steady > 1)
            break;
        current = height;
    }
    return outcome;
}

} // namespace ombrix
