#pragma once

#include <QString>

#include <optional>

namespace ombrix {

// How far a tray host that shows the item's exported menu lets it grow. Hosts that cascade submenus and scroll a
// long menu (KDE Plasma, XFCE's status tray, waybar) set no bound. GNOME Shell's AppIndicator extension draws every
// entry 36 px high and a separator 13 px, never scrolls a menu's top level, opens a submenu inside the menu in the
// room the top level leaves on the screen (scrolling it there), and opens no submenu inside a submenu: on an 800-px
// screen a menu holds 722 px, from y = 44 (under the top bar and the menu's frame) to y = 766.
struct MenuHostBounds {
    int rowHeight = 0;
    int separatorHeight = 0;
    // The most a menu holds on an 800-px screen.
    int menuHeight = 0;
    // The entries an open submenu keeps in sight under the top level.
    int openRows = 0;

    // The most the top level may take.
    int room() const { return menuHeight - openRows * rowHeight; }
    int height(int rows, int separators) const { return rows * rowHeight + separators * separatorHeight; }

    // The bounds of the host that `program` runs (a process's name as the system keeps it); none for a host that
    // sets none.
    static std::optional<MenuHostBounds> of(const QString& program);

    friend bool operator==(const MenuHostBounds&, const MenuHostBounds&) = default;
};

} // namespace ombrix
