/*
 * Turns the seconds since a welcome change began into the values the views draw. One private
 * progress function maps t to 0 at or before the start and to exactly 1 once the motion has
 * settled. In between it follows the spring's travel, or the reduced ease-out. The page, mark and
 * landing looks then blend their starting values toward rest by that progress. Opacity is clamped
 * to 0..1 because the spring may carry progress past 1.
 */
#include "lifecycle/OnboardingMotion.h"

#include "design/ToastAnimation.h"

#include <algorithm>

namespace ombrix {

namespace {

// The progress of a change at t: the reduced ease-out, or the spring's travel so far.
double progress(const OmbSpring& spring, bool reduce, double t) {
    // Zero or negative time counts as the start, so a change that has not yet begun draws its
    // starting look.
    if (t <= 0)
        return 0;
    if (reduce)
        return t >= OmbTokens::Motion::reduced ? 1.0 : easeOut(t / OmbTokens::Motion::reduced);
    // From settling on, progress is pinned to exactly 1, so the look at and after the end equals
    // the rest look.
    if (t >= springSettling(spring))
        return 1;
    return 1 - springRemaining(spring, t);
}

double duration(const OmbSpring& spring, bool reduce) {
    return reduce ? OmbTokens::Motion::reduced : springSettling(spring);
}

double clamped(double opacity) { return std::clamp(opacity, 0.0, 1.0); }

} // namespace

double OnboardingMotion::step(bool reduce, double t) { return progress(OmbTokens::Motion::step, reduce, t); }

double OnboardingMotion::stepDuration(bool reduce) { return duration(OmbTokens::Motion::step, reduce); }

OnboardingMotion::Look OnboardingMotion::arriving(bool forward, bool reduce, double t) {
    const double p = step(reduce, t);
    if (reduce)
        return {0, clamped(p)};
    // Example: going forward at p = 0.5, the page sits half a slide to the right. An overshoot
    // past 1 makes the offset negative and briefly carries the page left of its place.
    return {(forward ? slide : -slide) * (1 - p), clamped(p)};
}

OnboardingMotion::Look OnboardingMotion::leaving(bool forward, bool reduce, double t) {
    const double p = step(reduce, t);
    if (reduce)
        return {0, clamped(1 - p)};
    return {(forward ? -slide : slide) * p, clamped(1 - p)};
}

OnboardingMotion::Mark OnboardingMotion::mark(bool reduce, double t) {
    const double p = progress(OmbTokens::Motion::success, reduce, t);
    if (reduce)
        return {1, clamped(p)};
    return {markFromScale + (1 - markFromScale) * p, clamped(p)};
}

double OnboardingMotion::markDuration(bool reduce) { return duration(OmbTokens::Motion::success, reduce); }

Landing::Look Landing::rest(bool landed, bool reduce) {
    if (landed)
        return {};
    if (reduce)
        return {1, 0, 0, 0};
    return {fromScale, fromTurn, fromDrop, 1};
}

Landing::Look Landing::at(bool reduce, double t) {
    const double p = progress(OmbTokens::Motion::success, reduce, t);
    if (reduce)
        return {1, 0, 0, clamped(p)};
    // Under reduced motion the icon keeps full size and only fades. Otherwise it stays opaque
    // while its scale, turn and drop move to rest together.
    return {fromScale + (1 - fromScale) * p, fromTurn * (1 - p), fromDrop * (1 - p), 1};
}

double Landing::duration(bool reduce) { return ::ombrix::duration(OmbTokens::Motion::success, reduce); }

} // namespace ombrix
