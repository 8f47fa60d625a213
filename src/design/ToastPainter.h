#pragma once

#include "design/Toast.h"

#include <QPainterPath>

class QPainter;

namespace ombrix {

// Draws a composed toast as it shows at a media time. The composition keeps its numbers with the origin at the
// lower left; this is the one place that turns them to the painter's top-left origin.
class ToastPainter {
public:
    ToastPainter() = delete;

    // Paints the panel's whole area (0, 0, size) on `painter`; `scale` is the target's pixels per point, used for
    // the stage's group opacity.
    static void paint(QPainter& painter, const Toast::Composition& composition, double time, double scale);
    // The pill's outline as it shows at a media time, in the panel's top-left coordinates; empty while the stage
    // shows nothing. A window without a compositing manager is cut to it.
    static QPainterPath outline(const Toast::Composition& composition, double time);
};

} // namespace ombrix
