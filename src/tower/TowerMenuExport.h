#pragma once

#include "platform/ExportedMenu.h"
#include "tower/TowerMenu.h"

#include <QString>

#include <vector>

namespace ombrix {

// The tower menu as a tray host shows an item's exported menu: plain entries only, with a text, an enabled state,
// perhaps a check mark, a key and a submenu, each running what the tower menu's entry runs. Hosts that show only
// such a menu on a click (GNOME's AppIndicator extension, XFCE's status tray) get the tower menu this way.
//
// Hosts draw no indentation, so each agent kind's rows (its accounts and its suggested move) sit in a submenu of the
// kind's row. Some hosts cannot scroll a long menu: GNOME's extension draws every entry 36 px high, never scrolls the
// top level, and opens a submenu inside the menu, in the room the top level leaves on the screen, scrolling it there.
// So the top level is kept short enough for an 800-px screen to show it whole with three entries of an open
// submenu, sections folding into a submenu under their own header, those a user reaches least first: the accounts
// screens (under "Accounts"), the running sessions (under "Running"), the waiting sessions past the first (with the
// others, under "… More"), the agent kinds (under "Accounts", each followed by its rows, as GNOME cannot open a
// submenu inside a submenu), and last the first waiting session (under "Waiting on You"). The switches, the settings
// and Quit stay at hand.
//
// Each entry says what it is (what it opens, brings forward or turns), so that it keeps its id in the host's copy
// of the menu however the entries around it come and go.
class TowerMenuExport {
public:
    // The measures of GNOME's extension, whose menu is the tallest: an entry, a separator, the most a menu holds on
    // an 800-px screen (from y = 44, under the top bar and the menu's frame, to y = 766), and the room for the top
    // level, which leaves three entries to an open submenu.
    static constexpr int kRowHeight = 36;
    static constexpr int kSeparatorHeight = 13;
    static constexpr int kMenuHeight = 766 - 44;
    static constexpr int kRoom = kMenuHeight - 3 * kRowHeight;

    // The entries of the menu's last build. A row becomes its one line of plain text: its title, then its detail
    // after a middle dot (an account row reads as the line it shows: the name and what is left).
    static std::vector<ExportedMenuEntry> entries(const TowerMenu& menu);
    // The height of a menu's top level at those measures.
    static int height(const std::vector<ExportedMenuEntry>& entries);
    // The line of plain text of a row's content.
    static QString line(const MenuRowContent& content);
};

} // namespace ombrix
