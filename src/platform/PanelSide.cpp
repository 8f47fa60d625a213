#include "platform/PanelSide.h"

#include "platform/ScreenPixels.h"

#include <algorithm>

namespace ombrix {

PanelSide::Screen PanelSide::read(const QRectF& frame, const QRectF& available,
                                  const std::optional<QRectF>& compositorsFree, double ratio) {
    // A work area the window system reports is the desktop's own word; only a screen left whole is asked about.
    const ScreenPixels::Screen scaled{frame, ratio};
    if (available != frame || !compositorsFree || ratio <= 0 ||
        !ScreenPixels::inPixels(scaled).contains(*compositorsFree))
        return Screen{frame, available};
    return Screen{frame, ScreenPixels::toQt(*compositorsFree, scaled)};
}

PanelSide::Side PanelSide::sideOf(const QRectF& anchor, const Screen& screen) {
    return anchor.center().y() < screen.frame.center().y() ? Side::below : Side::above;
}

QRectF PanelSide::room(const QRectF& anchor, const Screen& screen, double gap) {
    double top = screen.available.top();
    double bottom = screen.available.bottom();
    if (sideOf(anchor, screen) == Side::below)
        top = std::max(top, anchor.bottom() + gap);
    else
        bottom = std::min(bottom, anchor.top() - gap);
    return QRectF(screen.available.left(), top, screen.available.width(), std::max(0.0, bottom - top));
}

QRectF PanelSide::place(const QSizeF& size, double x, const QRectF& anchor, const Screen& screen, double gap) {
    const QRectF within = room(anchor, screen, gap);
    const double height = std::min(size.height(), within.height());
    // The right-hand limit wins when the room is narrower than the window: the right end stays on screen, where
    // trays usually sit.
    const double left = std::min(std::max(x, within.left()), within.right() - size.width());
    const double top = sideOf(anchor, screen) == Side::below ? within.top() : within.bottom() - height;
    return QRectF(left, top, size.width(), height);
}

} // namespace ombrix
