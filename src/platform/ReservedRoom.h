#pragma once

#include "platform/DockStruts.h"
#include "platform/ScreenPixels.h"

#include <QList>
#include <QRect>
#include <QRectF>

#include <optional>

namespace ombrix {

// What the X screen keeps from windows on each monitor: the strips docked panels reserve with their struts
// (`DockStruts`), and the free part of each monitor that the compositor publishes for the desktop on show
// (`_GTK_WORKAREAS_D<desktop>` on the root window: x, y, width and height for each monitor, in the X server's pixels).
// GNOME's compositor draws its top bar itself and reserves no strut for it: with two monitors its work areas are the
// only word of which monitor the bar is on. Each only narrows a monitor's free part.
//
// Read with them, the work area the window manager announces for the whole X screen (`_NET_WORKAREA`), by which Qt
// cuts the available geometry of every monitor (one area for all of them, which a panel on one monitor narrows for
// the others too: `DockStruts`): Qt's own copy is as old as the last event of it that Qt has handled, and a panel
// that has just moved would leave Qt's old area beside the struts read now.
struct ReservedRoom {
    QList<DockStruts::Strip> strips;
    QList<QRect> workAreas;
    // The window manager's work area of the desktop on show, in the X server's pixels; none when it announces none.
    std::optional<QRect> screenWorkArea{};

    // The work areas in a published list of numbers, four to a monitor; an empty one, or numbers short of four, say
    // nothing.
    static QList<QRect> workAreasOf(const QList<quint32>& values);
    // The window manager's work area of `desktop` in its list of numbers, four to a desktop: the first desktop's
    // when the list says nothing of that one; none when the list holds no area.
    static std::optional<QRect> screenWorkAreaOf(const QList<quint32>& values, quint32 desktop);

    // The part of `monitor` (the X server's pixels) that no strip reaching into it reserves, within the work area
    // that lies on it (the one whose centre it holds). A work area that would leave nothing of it is passed over.
    QRect freeIn(const QRect& monitor) const;
    // The same for a screen as Qt has it: the free part in Qt's coordinates of that screen, in whole points.
    QRectF freeIn(const ScreenPixels::Screen& screen) const;
    // The part of a screen as Qt has it that the window manager's work area leaves free, as Qt gives it for its
    // available geometry, in whole points: the whole screen when none is announced or it leaves nothing of the screen.
    QRectF announcedIn(const ScreenPixels::Screen& screen) const;

    bool operator==(const ReservedRoom&) const = default;
};

} // namespace ombrix
