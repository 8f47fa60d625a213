#pragma once

#include "platform/PanelSide.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace ombrix {

// Whether a press of a pointer button, wherever on the screen it lands, closes the transient popover. A click on
// another window usually takes the keyboard, which closes the popover anyway; a click on the bare desktop takes it
// nowhere where no window stands for the desktop (GNOME on X11, XFCE without its desktop), and still means the user
// left. A press on a window of the program (the popover, its sheets and menus, a toast) is not leaving it, nor one on
// the status item, whose own click opens the tower menu. Until the host says where its icon is, the item's place is
// only a corner guessed on the panel's screen, and the icon may be anywhere on the strip the panel reserves along that
// corner's edge: a press there counts as on it. While a sheet of the popover is open, a press elsewhere leaves both
// where they are: the sheet still waits on the user's answer and holds what was typed.
struct OutsidePress {
    // How far from an item known only by the point of a click a press still counts as on it: an icon is up to 48
    // pixels wide.
    static constexpr qreal kItemReach = 24;

    QPointF at;            // the press, in screen coordinates
    QList<QRectF> windows; // the program's windows on the screen, with their frames
    std::optional<QRectF> item; // where the status item is, when known; a pixel of it, where a click was
    bool sheetOpen = false;
    // The screen the item's place is only guessed on, `item` being the guessed corner; none when the place is known.
    std::optional<PanelSide::Screen> guessedOn = std::nullopt;

    bool closes() const;
};

} // namespace ombrix
