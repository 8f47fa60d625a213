#include "tower/TowerMenuExport.h"

namespace ombrix {

namespace {

QString routeName(const AccountsRoute& route) {
    switch (route.kind()) {
    case AccountsRoute::Kind::agent:
        return QStringLiteral("agent ") + route.agentKind().value_or(QString());
    case AccountsRoute::Kind::account:
        return QStringLiteral("account ") + route.accountId().value_or(QString());
    case AccountsRoute::Kind::home:
        return QStringLiteral("home");
    case AccountsRoute::Kind::preferences:
        return QStringLiteral("preferences");
    case AccountsRoute::Kind::add:
        return QStringLiteral("add");
    case AccountsRoute::Kind::computers:
        return QStringLiteral("computers");
    case AccountsRoute::Kind::fleet:
        return QStringLiteral("fleet");
    case AccountsRoute::Kind::ready:
        return QStringLiteral("ready");
    }
    return {};
}

bool opensAccount(const TowerMenuItem& item) {
    return item.type == TowerMenuItem::Type::row && item.door && item.door->route.accountId();
}

class Exporter {
public:
    std::vector<ExportedMenuEntry> entries(const std::vector<TowerMenuItem>& items) {
        std::vector<ExportedMenuEntry> made;
        made.reserve(items.size());
        for (std::size_t at = 0; at < items.size(); ++at) {
            const TowerMenuItem& item = items[at];
            if ((item.type == TowerMenuItem::Type::row || item.type == TowerMenuItem::Type::update) && !item.row)
                continue;
            ExportedMenuEntry entry = plain(item);
            // A kind's accounts follow its row: they go into its submenu.
            if (item.door && item.door->route.agentKind()) {
                m_kind = *item.door->route.agentKind();
                while (at + 1 < items.size() && opensAccount(items[at + 1]))
                    entry.submenu.push_back(plain(items[++at]));
            }
            made.push_back(std::move(entry));
        }
        // A separator is the one before the entry it comes before.
        for (std::size_t at = 0; at < made.size(); ++at)
            if (made[at].separator)
                made[at].what = QStringLiteral("separator before ") +
                                (at + 1 < made.size() ? made[at + 1].what : QStringLiteral("the end"));
        return made;
    }

private:
    ExportedMenuEntry plain(const TowerMenuItem& item) {
        ExportedMenuEntry entry;
        entry.what = what(item);
        switch (item.type) {
        case TowerMenuItem::Type::separator:
            entry.separator = true;
            return entry;
        case TowerMenuItem::Type::plain:
            entry.text = item.title;
            entry.enabled = item.enabled;
            if (item.key)
                entry.shortcut = QStringList{QStringLiteral("Control"), QString(item.key->toUpper())};
            if (item.submenu)
                entry.submenu = Exporter().entries(*item.submenu);
            break;
        case TowerMenuItem::Type::row: {
            const MenuRowContent& content = item.row->content();
            entry.text = TowerMenuExport::line(content);
            // A header only names its section, as the row view never acts on it.
            entry.enabled = content.enabled && !content.header;
            if (item.toggles || content.checked)
                entry.checked = content.checked;
            break;
        }
        case TowerMenuItem::Type::update:
            // The entry's own title and state follow the update controller at once; the row's picture lags.
            entry.text = item.row->itemTitle();
            entry.enabled = item.row->itemEnabled();
            break;
        }
        if (entry.enabled)
            entry.action = item.action;
        return entry;
    }

    // What the entry is, in words that stay while it stays the same entry.
    QString what(const TowerMenuItem& item) {
        switch (item.type) {
        case TowerMenuItem::Type::separator:
            return {}; // named after the entry it comes before, once that is known
        case TowerMenuItem::Type::update:
            return QStringLiteral("update");
        case TowerMenuItem::Type::plain:
            if (item.door)
                return QStringLiteral("open ") + routeName(item.door->route);
            if (item.call)
                return callName(*item.call);
            if (item.submenu)
                return QStringLiteral("more");
            // The status line is the one plain entry with a picture and no session.
            if (item.image)
                return QStringLiteral("status");
            return QStringLiteral("entry ") + item.title;
        case TowerMenuItem::Type::row:
            break;
        }
        const MenuRowContent& content = item.row->content();
        if (content.header)
            return QStringLiteral("header ") + content.title;
        if (item.toggles)
            return QStringLiteral("switch ") + content.title;
        if (item.door)
            return QStringLiteral("open ") + routeName(item.door->route);
        if (item.call)
            return callName(*item.call);
        // The one other row of a kind: its suggested move.
        return QStringLiteral("move for ") + m_kind;
    }

    static QString callName(const TowerMenuCall& call) {
        return QStringLiteral("session ") + call.target.value_or(QString()) + QLatin1Char('/') +
               (call.pid ? QString::number(*call.pid) : QString());
    }

    QString m_kind;
};

} // namespace

QString TowerMenuExport::line(const MenuRowContent& content) {
    if (!content.detail || content.detail->isEmpty())
        return content.title;
    return content.title + QStringLiteral(" · ") + *content.detail;
}

std::vector<ExportedMenuEntry> TowerMenuExport::entries(const std::vector<TowerMenuItem>& items) {
    return Exporter().entries(items);
}

} // namespace ombrix
