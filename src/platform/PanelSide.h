#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace ombrix {

// Where what opens from the status item goes (the tower menu, the popover, toasts): on the panel's side of the
// icon, away from the screen edge the panel sits on. An icon in the top half of its screen opens downward, one in the
// bottom half upward. Everything stays inside the screen's available geometry and never covers the icon, whether or
// not the panel reserves its strip of the screen. Rectangles are in screen coordinates (top-left origin).
class PanelSide {
public:
    PanelSide() = delete;

    enum class Side { below, above };

    // A screen as the rule reads it: its whole frame and the part that panels leave free.
    struct Screen {
        QRectF frame;
        QRectF available;
        bool operator==(const Screen&) const = default;
    };

    // A screen's frame and its free part as the window system leaves it: where it says no panel reserves a strip of
    // the screen (XWayland on sway), the free part the compositor gives, `compositorsFree`. That one is in the X
    // server's pixels, which a Qt scaled by `ratio` does not use (`ScreenPixels`).
    static Screen read(const QRectF& frame, const QRectF& available, const std::optional<QRectF>& compositorsFree,
                       double ratio = 1);

    static Side sideOf(const QRectF& anchor, const Screen& screen);
    // The part of the available geometry on the anchor's side, `gap` away from the anchor: what opens from the
    // anchor fits in it. Never negative in size.
    static QRectF room(const QRectF& anchor, const Screen& screen, double gap = 0);
    // A window of `size` whose left edge is wanted at `x`: against the anchor on its side, moved into the room and no
    // higher than the room.
    static QRectF place(const QSizeF& size, double x, const QRectF& anchor, const Screen& screen, double gap = 0);
};

} // namespace ombrix
