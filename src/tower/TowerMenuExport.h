#pragma once

#include "platform/ExportedMenu.h"
#include "platform/MenuHostBounds.h"
#include "tower/TowerMenu.h"

#include <QString>

#include <optional>
#include <vector>

namespace ombrix {

// The tower menu as a tray host shows an item's exported menu: plain entries only, with a text, an enabled state,
// perhaps a check mark, a key and a submenu, each running what the tower menu's entry runs. Hosts that show only
// such a menu on a click (GNOME's AppIndicator extension, XFCE's status tray) get the tower menu this way.
//
// Hosts draw no indentation, so each agent kind's rows (its accounts and its suggested move) sit in a submenu of the
// kind's row; hosts that cascade submenus and scroll a long menu show it so. A host that bounds the menu (GNOME's
// extension, see `MenuHostBounds`) gets its top level kept within the room the bounds leave, sections folding into a
// submenu under their own header, those a user reaches least first: the accounts screens (under "Accounts"), the
// running sessions (under "Running"), the waiting sessions past the first (with the others, under "… More"), the
// agent kinds (under "Accounts", each followed by its rows, as such a host opens no submenu inside a submenu), and
// last the first waiting session (under "Waiting on You"). The switches, the settings and Quit stay at hand.
//
// Each entry says what it is (what it opens, brings forward or turns), so that it keeps its id in the host's copy
// of the menu however the entries around it come and go.
class TowerMenuExport {
public:
    // The entries of the menu's last build, for a host with these bounds (none: a host that sets none). A row
    // becomes its one line of plain text: its title, then its detail after a middle dot (an account row reads as
    // the line it shows: the name and what is left).
    static std::vector<ExportedMenuEntry> entries(const TowerMenu& menu,
                                                  const std::optional<MenuHostBounds>& bounds = std::nullopt);
    // The height of a menu's top level in a host with these bounds.
    static int height(const std::vector<ExportedMenuEntry>& entries, const MenuHostBounds& bounds);
    // The line of plain text of a row's content.
    static QString line(const MenuRowContent& content);
};

} // namespace ombrix
