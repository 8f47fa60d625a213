#include "tower/TowerMenuExport.h"

#include <algorithm>
#include <utility>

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

bool opensKind(const TowerMenuItem& item) { return item.door && item.door->route.agentKind(); }

// An entry the build made without its row is not shown.
bool shown(const TowerMenuItem& item) {
    return (item.type != TowerMenuItem::Type::row && item.type != TowerMenuItem::Type::update) || item.row;
}

bool isHeader(const TowerMenuItem& item) {
    return item.type == TowerMenuItem::Type::row && item.row && item.row->content().header;
}

// The sections of the tower menu, between its separators, as the export folds them.
enum class Section { lead, waiting, accounts, running, commands, other };

Section sectionOf(const std::vector<const TowerMenuItem*>& items, bool first) {
    if (first)
        return Section::lead;
    for (const TowerMenuItem* item : items) {
        // Waiting sessions are the plain entries with a session, or with more of them in a submenu.
        if (item->type == TowerMenuItem::Type::plain && (item->call || item->submenu))
            return Section::waiting;
        if (opensKind(*item))
            return Section::accounts;
        if (item->door && item->door->route.kind() == AccountsRoute::Kind::add)
            return Section::commands;
    }
    // The one other section under a header.
    return !items.empty() && isHeader(*items.front()) ? Section::running : Section::other;
}

struct SectionEntries {
    Section section = Section::other;
    // Whether its first entry is the header that names it, which can hold the rest of it.
    bool headed = false;
    std::vector<ExportedMenuEntry> entries;
    // The switches that end the running section stay at hand when the rest of it folds.
    std::vector<ExportedMenuEntry> switches;
};

// The folds, in the order they are made until the top level fits: what a user reaches least goes first.
enum class Fold { commands, running, waitingPastFirst, kinds, waiting };
constexpr int kFolds = int(Fold::waiting) + 1;

ExportedMenuEntry separator() {
    ExportedMenuEntry entry;
    entry.separator = true;
    return entry;
}

// A header that holds its section opens as any submenu does.
ExportedMenuEntry holding(ExportedMenuEntry header, std::vector<ExportedMenuEntry> entries) {
    header.enabled = true;
    header.submenu = std::move(entries);
    return header;
}

void append(std::vector<ExportedMenuEntry>& to, const std::vector<ExportedMenuEntry>& entries) {
    to.insert(to.end(), entries.begin(), entries.end());
}

// A separator is the one before the entry it comes before.
void nameSeparators(std::vector<ExportedMenuEntry>& entries) {
    for (std::size_t at = 0; at < entries.size(); ++at) {
        if (entries[at].separator)
            entries[at].what = QStringLiteral("separator before ") +
                               (at + 1 < entries.size() ? entries[at + 1].what : QStringLiteral("the end"));
        nameSeparators(entries[at].submenu);
    }
}

class Exporter {
public:
    explicit Exporter(const TowerMenu& menu) : m_menu(menu) {
        std::vector<const TowerMenuItem*> items;
        const auto close = [&] {
            m_sections.push_back(section(items, m_sections.empty()));
            items.clear();
        };
        for (const TowerMenuItem& item : menu.items()) {
            if (item.type == TowerMenuItem::Type::separator)
                close();
            else if (shown(item))
                items.push_back(&item);
        }
        close();
    }

    std::vector<ExportedMenuEntry> entries(const std::optional<MenuHostBounds>& bounds) const {
        std::vector<ExportedMenuEntry> made = shape(0);
        if (!bounds)
            return made;
        for (int folds = 1; folds <= kFolds && TowerMenuExport::height(made, *bounds) > bounds->room(); ++folds)
            made = shape(folds);
        return made;
    }

private:
    SectionEntries section(const std::vector<const TowerMenuItem*>& items, bool first) {
        SectionEntries made;
        made.section = sectionOf(items, first);
        made.headed = !items.empty() && isHeader(*items.front());
        for (std::size_t at = 0; at < items.size(); ++at) {
            const TowerMenuItem& item = *items[at];
            ExportedMenuEntry entry = plain(item);
            // The rows that follow a kind's row are its own: its accounts, then its suggested move.
            if (opensKind(item)) {
                m_kind = *item.door->route.agentKind();
                while (at + 1 < items.size() && !opensKind(*items[at + 1]))
                    entry.submenu.push_back(plain(*items[++at]));
            }
            (made.section == Section::running && item.toggles ? made.switches : made.entries)
                .push_back(std::move(entry));
        }
        return made;
    }

    // The top level with the first `folds` folds made.
    std::vector<ExportedMenuEntry> shape(int folds) const {
        const auto folded = [folds](Fold fold) { return int(fold) < folds; };
        const auto found = std::find_if(m_sections.begin(), m_sections.end(), [](const SectionEntries& section) {
            return section.section == Section::accounts;
        });
        const SectionEntries* accounts = found != m_sections.end() && found->headed ? &*found : nullptr;
        const bool commandsUnderAccounts = folded(Fold::commands) && accounts;

        std::vector<ExportedMenuEntry> made;
        for (const SectionEntries& section : m_sections) {
            std::vector<ExportedMenuEntry> listed = section.entries;
            switch (section.section) {
            case Section::waiting:
                if (section.headed && folded(Fold::waitingPastFirst))
                    listed = waiting(section, folded(Fold::waiting));
                break;
            case Section::accounts:
                if (&section == accounts)
                    listed = kinds(section, folded(Fold::kinds), commandsUnderAccounts ? commands() : nullptr);
                break;
            case Section::running:
                if (section.headed && section.entries.size() > 1 && folded(Fold::running))
                    listed = {
                        holding(section.entries.front(),
                                std::vector<ExportedMenuEntry>(section.entries.begin() + 1, section.entries.end()))};
                append(listed, section.switches);
                break;
            case Section::commands:
                if (commandsUnderAccounts)
                    continue;
                // With no account listed, the screens fold under the title the accounts would have.
                if (folded(Fold::commands)) {
                    ExportedMenuEntry title;
                    title.text = m_menu.accountsTitle();
                    title.what = QStringLiteral("header ") + title.text;
                    listed = {holding(std::move(title), section.entries)};
                }
                break;
            case Section::lead:
            case Section::other:
                break;
            }
            if (listed.empty())
                continue;
            if (!made.empty())
                made.push_back(separator());
            append(made, listed);
        }
        nameSeparators(made);
        return made;
    }

    // The header, then the first session and the others in a submenu; or all of them under the header.
    std::vector<ExportedMenuEntry> waiting(const SectionEntries& section, bool all) const {
        std::vector<ExportedMenuEntry> sessions;
        for (auto entry = section.entries.begin() + 1; entry != section.entries.end(); ++entry)
            append(sessions, entry->submenu.empty() ? std::vector<ExportedMenuEntry>{*entry} : entry->submenu);
        if (all)
            return {holding(section.entries.front(), sessions)};
        if (sessions.size() < 3)
            return section.entries;
        ExportedMenuEntry others;
        others.what = QStringLiteral("more");
        others.text = m_menu.more(qsizetype(sessions.size()) - 1);
        others.submenu.assign(sessions.begin() + 1, sessions.end());
        return {section.entries.front(), sessions.front(), others};
    }

    // The header holds the kinds when they fold, then the accounts screens when they fold.
    static std::vector<ExportedMenuEntry> kinds(const SectionEntries& section, bool fold,
                                                const SectionEntries* commands) {
        const std::vector<ExportedMenuEntry> rows(section.entries.begin() + 1, section.entries.end());
        std::vector<ExportedMenuEntry> held;
        // A host that bounds the menu opens no submenu inside a submenu: each kind's rows follow it, as in the tower
        // menu.
        if (fold) {
            for (ExportedMenuEntry kind : rows) {
                std::vector<ExportedMenuEntry> own = std::exchange(kind.submenu, {});
                held.push_back(std::move(kind));
                append(held, own);
            }
        }
        if (commands) {
            if (!held.empty())
                held.push_back(separator());
            append(held, commands->entries);
        }
        if (held.empty())
            return section.entries;
        std::vector<ExportedMenuEntry> shown{holding(section.entries.front(), std::move(held))};
        if (!fold)
            append(shown, rows);
        return shown;
    }

    const SectionEntries* commands() const {
        const auto found = std::find_if(m_sections.begin(), m_sections.end(), [](const SectionEntries& section) {
            return section.section == Section::commands;
        });
        return found != m_sections.end() ? &*found : nullptr;
    }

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
                for (const TowerMenuItem& inner : *item.submenu)
                    if (shown(inner))
                        entry.submenu.push_back(plain(inner));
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
    QString what(const TowerMenuItem& item) const {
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

    const TowerMenu& m_menu;
    std::vector<SectionEntries> m_sections;
    QString m_kind;
};

} // namespace

QString TowerMenuExport::line(const MenuRowContent& content) {
    if (!content.detail || content.detail->isEmpty())
        return content.title;
    return content.title + QStringLiteral(" · ") + *content.detail;
}

std::vector<ExportedMenuEntry> TowerMenuExport::entries(const TowerMenu& menu,
                                                        const std::optional<MenuHostBounds>& bounds) {
    return Exporter(menu).entries(bounds);
}

int TowerMenuExport::height(const std::vector<ExportedMenuEntry>& entries, const MenuHostBounds& bounds) {
    const auto separators =
        std::count_if(entries.begin(), entries.end(), [](const ExportedMenuEntry& entry) { return entry.separator; });
    return bounds.height(int(entries.size() - std::size_t(separators)), int(separators));
}

} // namespace ombrix
