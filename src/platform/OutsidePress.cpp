#include "platform/OutsidePress.h"

#include <algorithm>

namespace ombrix {

namespace {

// The strip a panel reserves along the edge of `screen` that `corner` is guessed against: above the free area for a
// corner the rule opens below, under it otherwise. Of no height where no panel reserves one.
QRectF panelStrip(const QRectF& corner, const PanelSide::Screen& screen) {
    const QRectF& frame = screen.frame;
    const QRectF& free = screen.available;
    if (PanelSide::sideOf(corner, screen) == PanelSide::Side::below)
        return QRectF(QPointF(frame.left(), frame.top()), QPointF(frame.right(), free.top()));
    return QRectF(QPointF(frame.left(), free.bottom()), QPointF(frame.right(), frame.bottom()));
}

} // namespace

bool OutsidePress::closes() const {
    if (sheetOpen)
        return false;
    if (std::any_of(windows.cbegin(), windows.cend(), [this](const QRectF& window) { return window.contains(at); }))
        return false;
    if (item) {
        const QRectF icon = item->normalized();
        // A click's point is a pixel, or nothing at all where no click was.
        const qreal reach = icon.width() <= 1 && icon.height() <= 1 ? kItemReach : 0;
        if (icon.adjusted(-reach, -reach, reach, reach).contains(at))
            return false;
        if (guessedOn && panelStrip(icon, *guessedOn).contains(at))
            return false;
    }
    return true;
}

} // namespace ombrix
