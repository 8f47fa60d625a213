#pragma once

#include "tower/TowerMenuItem.h"

#include <QChar>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ombrix {

// The tower menu as a tray host shows an item's exported menu: plain entries only, with a text, an enabled state,
// perhaps a check mark, a key and a submenu, each running what the tower menu's entry runs. Hosts that show only
// such a menu on a right click (GNOME's AppIndicator extension, XFCE's tray) get the tower menu this way.
class TowerMenuExport {
public:
    struct Entry {
        bool separator = false;
        QString text;
        bool enabled = true;
        // Present for an entry shown with a check box: a switch, on or off, or a row marked as the current one.
        std::optional<bool> checked;
        // Chosen with Ctrl and this key.
        std::optional<QChar> key;
        std::function<void()> action;
        std::vector<Entry> submenu;
    };

    // The entries of a build of the tower menu, in its order. A row becomes its one line of plain text: its title,
    // then its detail after a middle dot (an account row reads as the line it shows: the name and what is left).
    static std::vector<Entry> entries(const std::vector<TowerMenuItem>& items);
    // The line of plain text of a row's content.
    static QString line(const MenuRowContent& content);
};

} // namespace ombrix
