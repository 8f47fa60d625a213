#pragma once

#include "platform/PanelSide.h"
#include "platform/ReservedRoom.h"

#include <QList>
#include <QRectF>

#include <optional>

namespace ombrix {

// The screens as one placement of what opens from the status item sees them (the tower menu, the popover, a toast):
// each one's frame and the part that panels leave free, read of the window system once at the placement's start and
// handed along to every step of it. What panels reserve is asked of the X server, a round trip per question, and
// may change between two openings: each placement reads afresh, none keeps another's.
class ScreenAreas {
public:
    struct Screen {
        PanelSide::Screen sides;
        double ratio = 1; // Qt's scale of the screen (`ScreenPixels`)
        bool primary = false;
        // Whether something reserves room on this screen itself: a dock's strut or the compositor's work area of
        // this monitor, or sway's bar on it. Qt narrows every monitor by the one work area of the whole X screen
        // (`_NET_WORKAREA`), which a panel on another monitor narrows too: that says nothing of this screen.
        bool reserved = false;
        bool operator==(const Screen&) const = default;
    };

    ScreenAreas() = default;
    explicit ScreenAreas(QList<Screen> screens) : m_screens(std::move(screens)) {}

    // The application's screens now: on X11 each narrowed by the docks' struts and the compositor's work areas
    // (`ReservedRoom`), read in one go for all of them; where the window system says no panel reserves a strip of a
    // screen (XWayland on sway), by the free part sway gives (`SwayWorkAreas`).
    static ScreenAreas read();

    // One screen of `read`: Qt's `frame` of it, scaled by `ratio`, narrowed by what the X server keeps from windows
    // (`reserved`, read with the others; none where the application does not run on X11), else by Qt's
    // `qtsAvailable`; where the window system says no panel reserves a strip of it, by sway's free part,
    // `swaysFree` (the X server's pixels).
    static Screen screenOf(const QRectF& frame, double ratio, bool primary, const QRectF& qtsAvailable,
                           const std::optional<ReservedRoom>& reserved, const std::optional<QRectF>& swaysFree);

    const QList<Screen>& screens() const { return m_screens; }
    // The screen that holds an anchor: the one whose pixels hold its centre, else one whose edge it touches (a
    // point on an edge has no area), else the primary screen; none without screens.
    std::optional<Screen> holding(const QRectF& anchor) const;
    // The screen the panel is on, as far as the screens tell before the panel is clicked: the primary screen when
    // something reserves room on it, else the first screen on which something does, else the primary screen.
    std::optional<Screen> panels() const;

private:
    std::optional<Screen> primary() const;

    QList<Screen> m_screens;
};

} // namespace ombrix
