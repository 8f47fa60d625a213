#include "platform/ExportedMenu.h"

#include "platform/StatusHostPoint.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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

// Whether two lists of entries show the same, whatever their actions.
bool sameShown(const std::vector<ExportedMenuEntry>& a, const std::vector<ExportedMenuEntry>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const ExportedMenuEntry& x, const ExportedMenuEntry& y) {
            return x.what == y.what && x.separator == y.separator && x.text == y.text && x.enabled == y.enabled &&
                   x.checked == y.checked && x.shortcut == y.shortcut && sameShown(x.submenu, y.submenu);
        });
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
    root.laidOut = m_revision;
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
    m_leaving = new QDBusServiceWatcher(QString(), connection, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_leaving, &QDBusServiceWatcher::serviceUnregistered, this, &ExportedMenu::left);
    return true;
}

void ExportedMenu::withdraw() {
    if (!m_connection)
        return;
    m_connection->unregisterObject(m_path);
    m_connection.reset();
    m_path.clear();
    m_readers.clear();
    delete std::exchange(m_leaving, nullptr);
    // No host shows the menu any more.
    if (m_waiting)
        apply();
}

QString ExportedMenu::textDirection() const {
    return QGuiApplication::isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

void ExportedMenu::place(Items& items, QHash<QString, int>& ids, int parent,
                         const std::vector<ExportedMenuEntry>& entries) {
    // An entry is known under its parent's id: under a parent that comes back under a new id, every entry is new
    // too, as a host forgets what was under an id that went (and with it an id it would find again elsewhere).
    const QString parentKey = QString::number(parent);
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
            place(items, ids, id, entry.submenu);
    }
}

void ExportedMenu::setEntries(const std::vector<ExportedMenuEntry>& entries) {
    // Most builds show what the menu shows already: only their actions, bound to that build, are taken.
    if (!m_waiting && sameShown(entries, m_entries)) {
        takeActions(0, entries);
        m_entries = entries;
        return;
    }
    m_entries = entries;
    apply();
}

QSet<int> ExportedMenu::shown() const {
    QSet<int> menus;
    for (const Reader& reader : m_readers)
        menus.unite(reader.shows);
    return menus;
}

bool ExportedMenu::keepShown(const Items& items, const QSet<int>& shown, int id, Items& kept) const {
    const auto now = items.constFind(id);
    const auto before = m_items.constFind(id);
    bool waits = false;
    Item item;
    if (now == items.cend()) {
        // Gone from a menu that stays as it is: it stays too, as it was, with what it ran.
        item = *before;
        waits = true;
    } else {
        item = *now;
        if (before != m_items.cend() && shown.contains(id) && before->children != now->children) {
            item.children = before->children;
            item.laidOut = before->laidOut;
            waits = true;
        }
    }
    kept.insert(id, item);
    for (const int child : item.children)
        waits = keepShown(items, shown, child, kept) || waits;
    return waits;
}

void ExportedMenu::apply() {
    Items items;
    items.insert(0, m_items.value(0));
    items[0].children.clear();
    QHash<QString, int> ids;
    place(items, ids, 0, m_entries);
    m_waiting = false;
    if (const QSet<int> showing = shown(); !showing.isEmpty()) {
        Items kept;
        m_waiting = keepShown(items, showing, 0, kept);
        if (m_waiting) {
            // An entry that waits is placed anew once it comes.
            ids.removeIf([&kept](const QHash<QString, int>::iterator it) { return !kept.contains(it.value()); });
            items = std::move(kept);
        }
    }

    const uint next = m_revision + 1;
    ExportedMenuPropertiesList updated;
    ExportedMenuRemovalList removed;
    QList<int> reordered;
    for (auto it = items.begin(); it != items.end(); ++it) {
        const auto before = m_items.constFind(it.key());
        if (before == m_items.cend()) {
            it->laidOut = next;
            continue; // hosts read a new entry whole with the layout
        }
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
        it->laidOut = before->children == it->children ? before->laidOut : next;
        if (before->children != it->children)
            reordered.append(it.key());
    }
    // An entry that went leaves its menu's children changed, so `reordered` names every change of layout.
    const bool changed = !updated.isEmpty() || !removed.isEmpty() || !reordered.isEmpty();
    m_items = std::move(items);
    m_ids = std::move(ids);
    if (!changed)
        return;
    m_revision = next;
    if (!updated.isEmpty() || !removed.isEmpty())
        emit ItemsPropertiesUpdated(updated, removed);
    if (reordered.isEmpty())
        return;
    const int parent = reordered.size() == 1 ? reordered.first() : 0;
    // Every host hears it: none is told of that menu again until it changes again.
    for (Reader& reader : m_readers)
        reader.told.insert(parent, m_items[parent].laidOut);
    emit LayoutUpdated(m_revision, parent);
}

void ExportedMenu::takeActions(int parent, const std::vector<ExportedMenuEntry>& entries) {
    const QList<int> children = m_items.value(parent).children;
    for (qsizetype at = 0; at < children.size() && at < qsizetype(entries.size()); ++at) {
        const ExportedMenuEntry& entry = entries[std::size_t(at)];
        m_items[children[at]].action = entry.enabled && !entry.separator ? entry.action : std::function<void()>();
        takeActions(children[at], entry.submenu);
    }
}

ExportedMenuNode ExportedMenu::node(int id, int depth, const QStringList& names, Reader* reader,
                                    QList<int>& unread) const {
    const Item& item = m_items[id];
    ExportedMenuNode made{id, only(item.properties, names), {}};
    if (depth == 0) {
        if (reader && !item.children.isEmpty())
            unreadUnder(*reader, id, unread);
        return made;
    }
    if (reader)
        reader->read.insert(id, m_revision);
    for (const int child : item.children)
        made.children.append(node(child, depth < 0 ? -1 : depth - 1, names, reader, unread));
    return made;
}

void ExportedMenu::unreadUnder(const Reader& reader, int id, QList<int>& unread) const {
    const Item& item = m_items[id];
    if (reader.read.value(id) < item.laidOut) {
        unread.append(id);
        return;
    }
    for (const int child : item.children)
        if (!m_items[child].children.isEmpty())
            unreadUnder(reader, child, unread);
}

ExportedMenu::Reader& ExportedMenu::readerOf(const QString& service) {
    if (const auto found = m_readers.find(service); found != m_readers.end())
        return *found;
    // Watched before the bus is asked about it: a caller the bus still knows then is heard of when it leaves.
    m_leaving->addWatchedService(service);
    // Asked while the host waits for the answer to its read.
    StatusHostPoint::askProgram(*m_connection, service, this,
                                [this, service](const QString& program) { met(service, program); });
    return m_readers[service];
}

void ExportedMenu::met(const QString& service, const QString& program) {
    if (!m_readers.contains(service))
        return;
    if (program.isEmpty() && m_connection) {
        // It may have left before it was watched.
        auto* pending = new QDBusPendingCallWatcher(m_connection->interface()->asyncCall(
                                                        QStringLiteral("NameHasOwner"), service),
                                                    this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, service] {
            pending->deleteLater();
            const QDBusPendingReply<bool> owned = *pending;
            if (!owned.isError() && !owned.value())
                left(service);
        });
    }
    m_readers[service].program = program;
    if (m_reading)
        m_reading(program);
    const QList<QDBusMessage> held = std::exchange(m_readers[service].held, {});
    for (const QDBusMessage& call : held)
        answerHeld(call);
}

void ExportedMenu::left(const QString& service) {
    if (m_leaving)
        m_leaving->removeWatchedService(service);
    const auto found = m_readers.constFind(service);
    if (found == m_readers.cend())
        return;
    const bool showed = !found->shows.isEmpty();
    m_readers.erase(found);
    if (showed && m_waiting)
        apply();
}

ExportedMenuNode ExportedMenu::layoutFor(const QString& service, int parent, int depth, const QStringList& names) {
    QList<int> unread;
    ExportedMenuNode made = node(parent, depth, names, &m_readers[service], unread);
    tellOnce(service, unread);
    return made;
}

void ExportedMenu::answerHeld(const QDBusMessage& call) {
    if (!m_connection)
        return;
    const QVariantList arguments = call.arguments();
    const int parent = arguments.value(0).toInt();
    if (!knows(parent)) {
        m_connection->send(call.createErrorReply(kUnknownId, QStringLiteral("no entry %1").arg(parent)));
        return;
    }
    const ExportedMenuNode layout =
        layoutFor(call.service(), parent, arguments.value(1).toInt(), arguments.value(2).toStringList());
    m_connection->send(call.createReply({QVariant::fromValue(m_revision), QVariant::fromValue(layout)}));
}

void ExportedMenu::tellOnce(const QString& service, const QList<int>& ids) {
    Reader& reader = m_readers[service];
    QList<int> untold;
    for (const int id : ids) {
        const uint laidOut = m_items[id].laidOut;
        if (reader.told.value(id) < laidOut) {
            reader.told.insert(id, laidOut);
            untold.append(id);
        }
    }
    tell(service, untold);
}

void ExportedMenu::tell(const QString& service, const QList<int>& ids) {
    if (ids.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, service, ids] {
            if (!m_connection)
                return;
            for (const int id : ids) {
                if (!knows(id))
                    continue;
                QDBusMessage signal = QDBusMessage::createTargetedSignal(
                    service, m_path, QString::fromLatin1(kInterface), QStringLiteral("LayoutUpdated"));
                signal << m_revision << id;
                m_connection->send(signal);
            }
        },
        Qt::QueuedConnection);
}

uint ExportedMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                             ExportedMenuNode& layout) {
    if (!knows(parentId)) {
        if (calledFromDBus())
            sendErrorReply(kUnknownId, QStringLiteral("no entry %1").arg(parentId));
        return m_revision;
    }
    if (!calledFromDBus()) {
        QList<int> unread;
        layout = node(parentId, recursionDepth, propertyNames, nullptr, unread);
        return m_revision;
    }
    const QString service = message().service();
    if (!readerOf(service).program) {
        setDelayedReply(true);
        m_readers[service].held.append(message());
        return m_revision;
    }
    layout = layoutFor(service, parentId, recursionDepth, propertyNames);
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

bool ExportedMenu::handle(int id, const QString& eventId, const QString& service) {
    if (eventId == QStringLiteral("closed") && !service.isEmpty()) {
        // Also of a menu that went while it showed.
        if (const auto found = m_readers.find(service); found != m_readers.end()) {
            if (id == 0)
                found->shows.clear();
            else
                found->shows.remove(id);
            if (m_waiting)
                apply();
        }
    }
    if (!knows(id))
        return false;
    if (eventId == QStringLiteral("clicked")) {
        // After the reply: what it runs may ask the user something, or end the program.
        if (const std::function<void()> action = m_items[id].action)
            QTimer::singleShot(0, this, action);
    } else if (eventId == QStringLiteral("opened")) {
        // What the opening makes is shown; what comes after waits while it shows.
        opening(id);
        if (!service.isEmpty() && m_connection)
            readerOf(service).shows.insert(id);
    }
    return true;
}

void ExportedMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    const QString service = calledFromDBus() ? message().service() : QString();
    if (!handle(id, eventId, service) && calledFromDBus())
        sendErrorReply(kUnknownId, QStringLiteral("no entry %1").arg(id));
}

QList<int> ExportedMenu::EventGroup(const QList<ExportedMenuEvent>& events) {
    const QString service = calledFromDBus() ? message().service() : QString();
    QList<int> unknown;
    for (const ExportedMenuEvent& event : events)
        if (!handle(event.id, event.name, service))
            unknown.append(event.id);
    if (!events.isEmpty() && unknown.size() == events.size() && calledFromDBus())
        sendErrorReply(kUnknownId, QStringLiteral("no such entries"));
    return unknown;
}

void ExportedMenu::opening(int id) {
    if (id == 0 && m_opening)
        m_opening();
}

bool ExportedMenu::outOfDate(const QString& service, int id) {
    Reader& reader = readerOf(service);
    const uint laidOut = m_items[id].laidOut;
    const bool outdated = reader.read.value(id) < laidOut;
    // The host takes the next change of this menu it is told of for the one the answer announces: it is told one
    // once it has the answer, so that it misses none that comes after.
    if (outdated) {
        reader.told.insert(id, laidOut);
        tell(service, {id});
    }
    return outdated;
}

bool ExportedMenu::AboutToShow(int id) {
    if (!knows(id)) {
        if (calledFromDBus())
            sendErrorReply(kUnknownId, QStringLiteral("no entry %1").arg(id));
        return false;
    }
    opening(id);
    return calledFromDBus() && outOfDate(message().service(), id);
}

QList<int> ExportedMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    for (const int id : ids) {
        if (knows(id))
            opening(id);
        else
            idErrors.append(id);
    }
    QList<int> updates;
    for (const int id : ids)
        if (knows(id) && calledFromDBus() && outOfDate(message().service(), id))
            updates.append(id);
    return updates;
}

} // namespace ombrix
