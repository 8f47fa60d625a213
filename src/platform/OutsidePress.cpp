#include "platform/OutsidePress.h"

#include <algorithm>

namespace ombrix {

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
    }
    return true;
}

} // namespace ombrix
