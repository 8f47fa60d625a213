#include "tower/TowerMenuExport.h"

namespace ombrix {

QString TowerMenuExport::line(const MenuRowContent& content) {
    if (!content.detail || content.detail->isEmpty())
        return content.title;
    return content.title + QStringLiteral(" · ") + *content.detail;
}

std::vector<TowerMenuExport::Entry> TowerMenuExport::entries(const std::vector<TowerMenuItem>& items) {
    std::vector<Entry> made;
    made.reserve(items.size());
    for (const TowerMenuItem& item : items) {
        Entry entry;
        switch (item.type) {
        case TowerMenuItem::Type::separator:
            entry.separator = true;
            break;
        case TowerMenuItem::Type::plain:
            entry.text = item.title;
            entry.enabled = item.enabled;
            entry.key = item.key;
            if (item.submenu)
                entry.submenu = entries(*item.submenu);
            break;
        case TowerMenuItem::Type::row:
            if (!item.row)
                continue;
            entry.text = line(item.row->content());
            // A header only names its section, as the row view never acts on it.
            entry.enabled = item.row->content().enabled && !item.row->content().header;
            if (item.toggles || item.row->content().checked)
                entry.checked = item.row->content().checked;
            break;
        case TowerMenuItem::Type::update:
            if (!item.row)
                continue;
            // The entry's own title and state follow the update controller at once; the row's picture lags.
            entry.text = item.row->itemTitle();
            entry.enabled = item.row->itemEnabled();
            break;
        }
        if (entry.enabled && !entry.separator)
            entry.action = item.action;
        made.push_back(std::move(entry));
    }
    return made;
}

} // namespace ombrix
