/*
 * Fits a framed window into the free area: the free area is shrunk by the frame's margins, the
 * content's size is bounded to that room and raised to the minimum and to at least 1×1, and then
 * its corner is clamped into the room.
 */
#include "platform/FrameFit.h"

#include <algorithm>

namespace ombrix {

QRect FrameFit::content(const QRect& content, const QMargins& frame, const QRect& available, const QSize& minimum) {
    const QRect room = available.marginsRemoved(frame);
    const QSize size = content.size().boundedTo(room.size()).expandedTo(minimum).expandedTo(QSize(1, 1));
    // With room 0 to 999 and width 300, x 900 becomes 700; when the width exceeds the room, max
    // keeps the bound at room.left, so the left edge stays inside.
    const int x = std::clamp(content.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width()));
    const int y = std::clamp(content.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

QRect FrameFit::scrolling(const QRect& content, int bar, const QMargins& frame, const QRect& available) {
    const QRect fitted = FrameFit::content(content, frame, available, QSize(content.width(), 0));
    if (fitted.height() >= content.height())
        return fitted;
    const QSize wider(content.width() + bar, fitted.height());
    return FrameFit::content(QRect(fitted.topLeft(), wider), frame, available, QSize(wider.width(), 0));
}

bool FrameFit::inside(const QRect& content, const QMargins& frame, const QRect& available) {
    return available.contains(content.marginsAdded(frame));
}

} // namespace ombrix
