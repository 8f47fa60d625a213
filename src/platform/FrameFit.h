#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace ombrix {

// Where a window with a frame of the window manager's (a title bar, borders) goes so that all of it, the frame
// included, lies in the area of its screen that panels leave free. Rectangles are the window's content, in screen
// coordinates; the frame is given by its margins around the content.
class FrameFit {
public:
    FrameFit() = delete;

    // The content's rectangle for a window that would stand at `content`: no larger than the free area leaves room
    // for once the frame is around it, never smaller than `minimum`, moved the least that brings the frame inside.
    // A window whose minimum does not fit keeps its top-left corner inside, so that its title bar stays on the
    // screen to be dragged.
    static QRect content(const QRect& content, const QMargins& frame, const QRect& available,
                         const QSize& minimum = QSize());
    // As `content`, for a window whose content has a size of its own (`content`'s) and scrolls where the free area is
    // shorter: the window is then `bar` wider, for the scroll bar beside the content, and never narrower.
    static QRect scrolling(const QRect& content, int bar, const QMargins& frame, const QRect& available);
    // Whether the frame of a window whose content stands at `content` lies inside `available`.
    static bool inside(const QRect& content, const QMargins& frame, const QRect& available);
};

} // namespace ombrix
