#pragma once

#include "platform/ExportedMenu.h"
#include "tower/TowerMenuItem.h"

#include <QString>

#include <vector>

namespace ombrix {

// The tower menu as a tray host shows an item's exported menu: plain entries only, with a text, an enabled state,
// perhaps a check mark, a key and a submenu, each running what the tower menu's entry runs. Hosts that show only
// such a menu on a click (GNOME's AppIndicator extension, XFCE's status tray) get the tower menu this way.
//
// Hosts draw no indentation and some cannot scroll a long menu, so each agent kind's accounts sit in a submenu of
// the kind's row. Each entry says what it is (what it opens, brings forward or turns), so that it keeps its id in
// the host's copy of the menu however the entries around it come and go.
class TowerMenuExport {
public:
    // The entries of a build of the tower menu, in its order. A row becomes its one line of plain text: its title,
    // then its detail after a middle dot (an account row reads as the line it shows: the name and what is left).
    static std::vector<ExportedMenuEntry> entries(const std::vector<TowerMenuItem>& items);
    // The line of plain text of a row's content.
    static QString line(const MenuRowContent& content);
};

} // namespace ombrix
