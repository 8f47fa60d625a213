/*
 * Evaluates the toast's animations on the media clock. Cubic timing curves are solved by
 * bisection, and springs use their closed-form step response for under-, critically and
 * over-damped cases. A spring's settling time sets how long its animation lasts. A layer's state
 * at a given time starts from its own values, and each animation still running overrides its
 * property, so once an animation ends the layer's resting value shows again.
 */
#include "design/ToastAnimation.h"

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

// The swing that counts as settled, as a fraction of the step.
constexpr double kSettledFraction = 0.001;

// A cubic Bézier timing curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2).
double bezier(double progress, double x1, double y1, double x2, double y2) {
    if (progress <= 0)
        return 0;
    if (progress >= 1)
        return 1;
    const auto coordinate = [](double t, double a, double b) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // x(t) increases monotonically on [0, 1]: bisection finds the parameter whose x is the progress.
    double low = 0;
    double high = 1;
    // Sixty halvings shrink the interval far below a double's resolution on [0, 1].
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        if (coordinate(middle, x1, x2) < progress)
            low = middle;
        else
            high = middle;
    }
    // The y coordinate at the found parameter is the eased progress.
    return coordinate((low + high) / 2, y1, y2);
}

} // namespace

double easeIn(double progress) { return bezier(progress, 0.42, 0, 1, 1); }

double easeOut(double progress) { return bezier(progress, 0, 0, 0.58, 1); }

double springRemaining(const OmbSpring& spring, double elapsed) {
    if (elapsed <= 0)
        return 1;
    const double omega = spring.omega;
    const double zeta = spring.zeta;
    if (zeta < 1) {
        // Example: ζ 0.5 and ω 10 give a damped frequency of 10·√0.75 ≈ 8.66.
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        return std::exp(-zeta * omega * elapsed) *
               (std::cos(damped * elapsed) + (zeta * omega / damped) * std::sin(damped * elapsed));
    }
    if (zeta == 1)
        return std::exp(-omega * elapsed) * (1 + omega * elapsed);
    // Overdamped: two negative real roots; at elapsed 0 the expression is (fast − slow) / (fast −
    // slow) = 1, matching the start.
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double fast = -zeta * omega - root;
    const double slow = -zeta * omega + root;
    return (fast * std::exp(slow * elapsed) - slow * std::exp(fast * elapsed)) / (fast - slow);
}

double springSettling(const OmbSpring& spring) {
    // A non-positive or NaN parameter gives duration 0, so the animation never runs.
    if (!(spring.omega > 0) || !(spring.zeta > 0))
        return 0;
    const double zeta = spring.zeta;
    if (zeta < 1) {
        // The swing never exceeds its envelope e^(-ζωt) / √(1 - ζ²).
        const double envelope = 1 / std::sqrt(1 - zeta * zeta);
        // Example: ζ 0.5 and ω 10 give an envelope of ≈1.155, and ln(1155) / 5 ≈ 1.41 seconds.
        return std::log(envelope / kSettledFraction) / (zeta * spring.omega);
    }
    // Without overshoot the remaining travel falls monotonically: step until it is small enough.
    double time = 0;
    const double step = 0.001;
    // Capped at 60 seconds so a very slow spring still ends; this is accurate to one step of 1 ms.
    while (springRemaining(spring, time) > kSettledFraction && time < 60)
        time += step;
    return time;
}

ToastAnimation ToastAnimation::basic(double from, double to, double begin, double duration, Timing timing) {
    return ToastAnimation{from, to, begin, duration, timing, std::nullopt};
}

ToastAnimation ToastAnimation::springing(const OmbSpring& spring, double from, double to, double begin) {
    // The timing passed here is unused, because `spring` is set.
    return ToastAnimation{from, to, begin, springSettling(spring), Timing::easeOut, spring};
}

double ToastAnimation::valueAt(double time) const {
    if (time <= begin)
        return from;
    const double elapsed = time - begin;
    if (elapsed >= duration)
        return to;
    // The value approaches `to` by the remaining fraction of the step, so an underdamped spring
    // overshoots past `to`.
    if (spring)
        return to + (from - to) * springRemaining(*spring, elapsed);
    const double progress = elapsed / duration;
    const double eased = timing == Timing::easeIn ? easeIn(progress) : easeOut(progress);
    return from + (to - from) * eased;
}

ToastLayer::State ToastLayer::at(double time) const {
    State state{opacity, scale, translationY};
    for (auto it = animations.cbegin(); it != animations.cend(); ++it) {
        // An ended animation is skipped, so the layer's own value shows instead of the animation's
        // end value.
        if (!it->runningAt(time))
            continue;
        const double value = it->valueAt(time);
        switch (it.key()) {
        case Property::opacity:
            state.opacity = value;
            break;
        case Property::scale:
            state.scale = value;
            break;
        case Property::translationY:
            state.translationY = value;
            break;
        }
    }
    return state;
}

bool ToastLayer::animatingAt(double time) const {
    return std::any_of(animations.cbegin(), animations.cend(),
                       [time](const ToastAnimation& animation) { return animation.runningAt(time); });
}

} // namespace ombrix
