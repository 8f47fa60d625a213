#pragma once

#include "design/OmbSpring.h"

#include <QImage>
#include <QMap>
#include <QRectF>

#include <optional>

namespace ombrix {

// One explicit animation of one property of a toast layer, on the media clock (seconds). Before it begins it
// shows its start value (the arrival's layers wait in their start state); once it has run its course it is gone
// and the layer's own value shows again.
struct ToastAnimation {
    enum class Timing { easeIn, easeOut };

    double from = 0;
    double to = 0;
    double begin = 0;
    double duration = 0;
    Timing timing = Timing::easeOut;
    std::optional<OmbSpring> spring; // a spring of mass 1 from rest; `timing` is then unused

    static ToastAnimation basic(double from, double to, double begin, double duration, Timing timing);
    // A spring animation lasts the spring's own settling time.
    static ToastAnimation springing(const OmbSpring& spring, double from, double to, double begin);

    bool runningAt(double time) const { return time < begin + duration; }
    double valueAt(double time) const;

    bool operator==(const ToastAnimation&) const = default;
};

// How long a spring of mass 1 released from rest takes until its swing stays within a thousandth of the step.
double springSettling(const OmbSpring& spring);
// The fraction of a unit step that a spring of mass 1 released from rest has still to travel after `elapsed`.
double springRemaining(const OmbSpring& spring, double elapsed);
// Cubic timing curves of the platform's ease-in and ease-out, progress in 0...1 -> eased progress.
double easeIn(double progress);
double easeOut(double progress);

// One layer of a composed toast. Frames are in the parent layer's coordinates with the origin at the lower left
// and y growing upward. A layer scales about its anchor point (a fraction of its own bounds) and moves by its
// vertical translation in the parent's space.
struct ToastLayer {
    enum class Property { opacity, scale, translationY };

    QRectF frame;
    QPointF anchor{0.5, 0.5};
    QImage contents;          // stretched over the frame; null draws nothing
    double contentsScale = 1; // pixels of `contents` per point
    bool nearest = false;     // magnify without smoothing

    // The layer's own values: what it shows at rest.
    double opacity = 1;
    double scale = 1;
    double translationY = 0;

    // At most one animation per property; a new one replaces the one of the same property.
    QMap<Property, ToastAnimation> animations;

    struct State {
        double opacity = 1;
        double scale = 1;
        double translationY = 0;
    };
    void add(Property property, const ToastAnimation& animation) { animations.insert(property, animation); }
    State at(double time) const;
    // Whether any animation still changes what the layer shows at `time` or later.
    bool animatingAt(double time) const;
};

} // namespace ombrix
