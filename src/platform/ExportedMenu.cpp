#include "platform/ExportedMenu.h"

#include <QGuiApplication>
#include <QTimer>

namespace ombrix {

namespace {

const QString kUnknownId = QStringLiteral("com.canonical.dbusmenu.UnknownId");

// What decides an entry's kind: hosts keep the properties an id had, so an id never changes kind.
QString kindOf(const ExportedMenuEntry& entry) {
    if (entry.separator)
        return QStringLiteral("separator");
    QString kind = QStringLiteral("entry");
    if (entry.checked)
        kind += QStringLiteral("+check");
    if (!entry.shortcut.isEmpty())
        kind += QStringLiteral("+key");
    if (!entry.submenu.empty())
        kind += QStringLiteral("+menu");
    return kind;
}

// Hosts read one underscore as the mark of a mnemonic, and two as an underscore.
QString labelOf(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('_'), QStringLiteral("__"));
    return text;
}

// The properties of an entry. `enabled` and `visible` go along even at their default, as hosts have always been
// sent them, so no entry ever loses one of them.
QVariantMap propertiesOf(const ExportedMenuEntry& entry) {
    QVariantMap properties;
    properties.insert(QStringLiteral("visible"), true);
    if (entry.separator) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return properties;
    }
    properties.insert(QStringLiteral("label"), labelOf(entry.text));
    properties.insert(QStringLiteral("enabled"), entry.enabled);
    if (entry.checked) {
        properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), *entry.checked ? 1 : 0);
    }
    if (!entry.shortcut.isEmpty())
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(ExportedMenuShortcut{entry.shortcut}));
    if (!entry.submenu.empty())
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    return properties;
}

QVariantMap only(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty())
        return properties;
    QVariantMap kept;
    for (const QString& name : names)
        if (properties.contains(name))
            kept.insert(name, properties.value(name));
    return kept;
}

} // namespace

ExportedMenu::ExportedMenu(QObject* parent) : QObject(parent) {
    Item root;
    root.parent = -1;
    root.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    m_items.insert(0, root);
}

ExportedMenu::~ExportedMenu() { withdraw(); }

bool ExportedMenu::serve(QDBusConnection connection, const QString& path) {
    withdraw();
    registerExportedMenuWire();
    if (!connection.registerObject(path, this,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                       QDBusConnection::ExportAllProperties))
        return false;
    m_connection = connection;
    m_path = path;
    return true;
}

void ExportedMenu::withdraw() {
    if (!m_connection)
        return;
    m_connection->unregisterObject(m_path);
    m_connection.reset();
    m_path.clear();
}

QString ExportedMenu::textDirection() const {
    return QGuiApplication::isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

void ExportedMenu::place(Items& items, QHash<QString, int>& ids, int parent, const QString& parentKey,
                         const std::vector<ExportedMenuEntry>& entries) {
    QStringList keys;
    QList<int> had; // the id each entry had, 0 for a new one
    QHash<QString, int> seen;
    for (const ExportedMenuEntry& entry : entries) {
        const QString what = parentKey + QLatin1Char('/') + kindOf(entry) + QLatin1Char(':') + entry.what;
        const int repeat = seen[what]++;
        keys.append(repeat == 0 ? what : what + QLatin1Char('#') + QString::number(repeat));
        had.append(m_ids.value(keys.last()));
    }
    // A host that keeps a copy goes through the entries it reads: it adds a new one at its place and moves one it
    // had to its place, and removes those that went once all are placed. GNOME's extension never moves an entry on
    // the screen, so an entry it had keeps its id only where no move is needed (every entry that was before it is
    // placed already), or where the moves left undone do no harm (from there on the entries are ones it had, in
    // their order, and the ones left behind them all go). The others come back under new ids, added where they
    // belong. A menu the host did not have is read whole.
    const auto known = m_items.constFind(parent);
    const QList<int> before = known != m_items.cend() ? known->children : QList<int>();
    QList<bool> inOrderFrom(had.size() + 1, true); // the entries from there on are ones it had, in their order
    for (qsizetype at = had.size() - 1, next = before.size(); at >= 0; --at) {
        const qsizetype was = before.indexOf(had[at]);
        inOrderFrom[at] = inOrderFrom[at + 1] && had[at] != 0 && was >= 0 && was < next;
        next = was;
    }
    qsizetype placed = 0; // the entries of `before` placed again, in their order
    bool harmless = false;
    for (qsizetype at = 0; at < qsizetype(entries.size()); ++at) {
        const ExportedMenuEntry& entry = entries[std::size_t(at)];
        int id = had[at];
        if (id != 0 && known != m_items.cend()) {
            harmless = harmless || inOrderFrom[at];
            if (placed < before.size() && before[placed] == id)
                ++placed;
            else if (!harmless)
                id = 0;
        }
        if (id == 0)
            id = m_nextId++;
        ids.insert(keys[at], id);
        items[parent].children.append(id);
        Item item;
        item.parent = parent;
        item.properties = propertiesOf(entry);
        if (entry.enabled && !entry.separator)
            item.action = entry.action;
        items.insert(id, std::move(item));
        if (!entry.submenu.empty())
            place(items, ids, id, keys[at], entry.submenu);
    }
}

void ExportedMenu::setEntries(const std::vector<ExportedMenuEntry>& entries) {
    Items items;
    items.insert(0, m_items.value(0));
    items[0].children.clear();
    QHash<QString, int> ids;
    place(items, ids, 0, QString(), entries);

    ExportedMenuPropertiesList updated;
    ExportedMenuRemovalList removed;
    QList<int> reordered;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const auto before = m_items.constFind(it.key());
        if (before == m_items.cend())
            continue; // hosts read a new entry whole with the layout
        ExportedMenuProperties changed{it.key(), {}};
        for (auto property = it->properties.cbegin(); property != it->properties.cend(); ++property) {
            const auto was = before->properties.constFind(property.key());
            if (was == before->properties.cend() || *was != *property)
                changed.properties.insert(property.key(), *property);
        }
        ExportedMenuRemoval gone{it.key(), {}};
        for (auto property = before->properties.cbegin(); property != before->properties.cend(); ++property)
            if (!it->properties.contains(property.key()))
                gone.names.append(property.key());
        if (!changed.properties.isEmpty())
            updated.append(std::move(changed));
        if (!gone.names.isEmpty())
            removed.append(std::move(gone));
        if (before->children != it->children)
            reordered.append(it.key());
    }
    // An entry that went leaves its menu's children changed, so `reordered` names every change of layout.
    const bool changed = !updated.isEmpty() || !removed.isEmpty() || !reordered.isEmpty();
    m_items = std::move(items);
    m_ids = std::move(ids);
    if (!changed)
        return;
    ++m_revision;
    if (!updated.isEmpty() || !removed.isEmpty())
        emit ItemsPropertiesUpdated(updated, removed);
    if (!reordered.isEmpty())
        emit LayoutUpdated(m_revision, reordered.size() == 1 ? reordered.first() : 0);
}

ExportedMenuNode ExportedMenu::node(int id, int depth, const QStringList& names) const {
    const Item& item = m_items[id];
    ExportedMenuNode made{id, only(item.properties, names), {}};
    if (depth == 0)
        return made;
    for (const int child : item.children)
        made.children.append(node(child, depth < 0 ? -1 : depth - 1, names));
    return made;
}

uint ExportedMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                             ExportedMenuNode& layout) {
    if (!knows(parentId)) {
        if (calledFromDBus())
            sendErrorReply(kUnknownId, QStringLiteral("no entry %1").arg(parentId));
        return m_revision;
    }
    layout = node(parentId, recursionDepth, propertyNames);
    return m_revision;
}

QList<ExportedMenuProperties> ExportedMenu::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    QList<ExportedMenuProperties> found;
    const QList<int> asked = ids.isEmpty() ? m_items.keys() : ids;
    for (const int id : asked)
        if (knows(id))
            found.append({id, only(m_items[id].properties, propertyNames)});
    return found;
}

QDBusVariant ExportedMenu::GetProperty(int id, const QString& name) {
    const QVariant value = knows(id) ? m_items[id].properties.value(name) : QVariant();
    if (!value.isValid() && calledFromDBus())
        sendErrorReply(kUnknownId, QStringLiteral("no property %1 on entry %2").arg(name).arg(id));
    return QDBusVariant(value);
}

bool ExportedMenu::handle(int id, const QString& eventId) {
    if (!knows(id))
        return false;
    if (eventId == QStringLiteral("clicked")) {
        // After the reply: what it runs may ask the user something, or end the program.
        if (const std::function<void()> action = m_items[id].action)
            QTimer::singleShot(0, this, action);
    } else if (eventId == QStringLiteral("opened")) {
        opening(id);
    }
    return true;
}

void ExportedMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!handle(id, eventId) && calledFromDBus())
        sendErrorReply(kUnknownId, QStringLiteral("no entry %1").arg(id));
}

QList<int> ExportedMenu::EventGroup(const QList<ExportedMenuEvent>& events) {
    QList<int> unknown;
    for (const ExportedMenuEvent& event : events)
        if (!handle(event.id, event.name))
            unknown.append(event.id);
    if (!events.isEmpty() && unknown.size() == events.size() && calledFromDBus())
        sendErrorReply(kUnknownId, QStringLiteral("no such entries"));
    return unknown;
}

bool ExportedMenu::opening(int id) {
    if (id != 0 || !m_opening)
        return false;
    const uint before = m_revision;
    m_opening();
    return m_revision != before;
}

bool ExportedMenu::AboutToShow(int id) {
    if (!knows(id)) {
        if (calledFromDBus())
            sendErrorReply(kUnknownId, QStringLiteral("no entry %1").arg(id));
        return false;
    }
    return opening(id);
}

QList<int> ExportedMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updates;
    for (const int id : ids) {
        if (!knows(id))
            idErrors.append(id);
        else if (opening(id))
            updates.append(id);
    }
    return updates;
}

} // namespace ombrix
