#pragma once

#include "platform/ExportedMenuWire.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

namespace ombrix {

// One entry of a menu exported to the tray's host.
struct ExportedMenuEntry {
    // What the entry is (what it does, on what), the same from one version of the menu to the next: an entry keeps
    // its id for as long as it stays what it is and of the same kind, and siblings that are the same thing are told
    // apart by their order among themselves.
    QString what;
    bool separator = false;
    // Plain text: the host shows it as written.
    QString text;
    bool enabled = true;
    // Present for an entry shown with a check mark, on or off.
    std::optional<bool> checked;
    // The keys of its shortcut, the modifiers first ("Control", "Q"); empty without one.
    QStringList shortcut;
    std::function<void()> action;
    std::vector<ExportedMenuEntry> submenu;
};

// A menu on the session bus as tray hosts read an item's menu (com.canonical.dbusmenu). Hosts keep a copy of it:
// they apply only the properties they are sent, clear only those they are told are gone, and fetch the entries
// again when told the layout changed. So an id names one entry for its whole life, under one parent, and is never
// given to another; an entry that changes kind (a check mark, a shortcut, a submenu, a separator), or that a host
// would have to move among the entries it had, comes back under a new id with everything under it; and each change
// tells every property that moved, every property that went and every menu whose entries changed, with a revision
// that moves on.
//
// Some hosts (KDE Plasma's) read a menu one level at a time and fill a submenu when told its entries changed, or as
// it opens: too late for it to be placed with its entries, so it opens at the size of an empty one and grows off the
// screen. A host that read a menu without the submenus under it is told, once answered, of each submenu it has not
// read as it is, and reads it before anyone opens it. A host about to show a menu is answered whether its copy of
// that menu's entries is out of date; as such a host takes the next change of that menu it is told of for the one
// the answer announced, it is told one once it has the answer, and misses none that comes after. A host is told of
// a submenu once for each change of it, whatever it reads meanwhile: some answer by reading the top level again.
//
// While a host shows a menu (from its "opened" event to its "closed" one), the entries of that menu stay: KDE Plasma
// grows an open menu in place, off the screen, and moves its rows under the pointer. Entries that come, go or move
// there wait until no host shows it any more; what the entries that stay say (texts, check marks, enabled states)
// changes at once, and so do the menus no host shows. What the menu keeps for a host goes when the host leaves the
// bus. Main thread only.
class ExportedMenu : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    static constexpr const char* kInterface = "com.canonical.dbusmenu";

    explicit ExportedMenu(QObject* parent = nullptr);
    ~ExportedMenu() override;

    // Puts the menu on `connection` at `path` (taking it off where it was); answers whether it could.
    bool serve(QDBusConnection connection, const QString& path);
    void withdraw();
    bool served() const { return m_connection.has_value(); }
    const QString& path() const { return m_path; }

    // The menu's entries from now on; hosts are told what changed.
    void setEntries(const std::vector<ExportedMenuEntry>& entries);
    uint revision() const { return m_revision; }
    // The callers the menu keeps something for (what they read, what they show): the hosts on the bus that called it.
    qsizetype callers() const { return m_readers.size(); }
    // Called when a host is about to show the menu itself (not one of its submenus).
    void setOpening(std::function<void()> opening) { m_opening = std::move(opening); }
    // Called once for each host that reads the menu, with its program's name as the system keeps it (empty when it
    // cannot be told), before that host's first read is answered: the entries it is then given may depend on it.
    void setReading(std::function<void(const QString& program)> reading) { m_reading = std::move(reading); }

    uint version() const { return 4; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // The bus library knows the records by their full names, as they are spelt here.
public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   ombrix::ExportedMenuNode& layout);
    QList<ombrix::ExportedMenuProperties> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<ombrix::ExportedMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const QList<ombrix::ExportedMenuProperties>& updatedProps,
                                const QList<ombrix::ExportedMenuRemoval>& removedProps);
    void LayoutUpdated(uint revision, int parent);

private:
    struct Item {
        int parent = 0;
        QVariantMap properties;
        QList<int> children;
        // The revision that gave the entry its children as they are.
        uint laidOut = 0;
        std::function<void()> action;
    };
    using Items = QHash<int, Item>;
    // A host that calls the menu, by its connection's name.
    struct Reader {
        // The program behind the connection, once the bus has told it.
        std::optional<QString> program;
        // Its reads, answered once its program is known.
        QList<QDBusMessage> held;
        // The revision at which it read the entries of each menu.
        QHash<int, uint> read;
        // The revision of each menu's entries it was last told of.
        QHash<int, uint> told;
        // The menus it shows.
        QSet<int> shows;
    };

    void place(Items& items, QHash<QString, int>& ids, int parent, const std::vector<ExportedMenuEntry>& entries);
    // Puts the entries as last set in place of those hosts have, but where a host shows a menu.
    void apply();
    // Keeps the entries of the menus hosts show as they are in `items`, from `id` down; answers whether any waits.
    bool keepShown(const Items& items, const QSet<int>& shown, int id, Items& kept) const;
    QSet<int> shown() const;
    void takeActions(int parent, const std::vector<ExportedMenuEntry>& entries);
    ExportedMenuNode node(int id, int depth, const QStringList& names, Reader* reader, QList<int>& unread) const;
    void unreadUnder(const Reader& reader, int id, QList<int>& unread) const;
    bool knows(int id) const { return m_items.contains(id); }
    // Handles one event; answers false for an id the menu does not have.
    bool handle(int id, const QString& eventId, const QString& service);
    void opening(int id);
    bool outOfDate(const QString& service, int id);
    Reader& readerOf(const QString& service);
    void met(const QString& service, const QString& program);
    // The caller left the bus: what the menu kept for it goes.
    void left(const QString& service);
    ExportedMenuNode layoutFor(const QString& service, int parent, int depth, const QStringList& names);
    void answerHeld(const QDBusMessage& call);
    // Tells one host, once the call being answered is, that the entries of these menus changed.
    void tell(const QString& service, const QList<int>& ids);
    // The same of the menus it was not told of since they last changed.
    void tellOnce(const QString& service, const QList<int>& ids);

    std::optional<QDBusConnection> m_connection;
    QString m_path;
    Items m_items;
    // The entries as last set.
    std::vector<ExportedMenuEntry> m_entries;
    // Whether some of them wait for a host to stop showing a menu.
    bool m_waiting = false;
    // The key of each entry (its parent's id, its kind and what it is) and the id it holds.
    QHash<QString, int> m_ids;
    int m_nextId = 1;
    uint m_revision = 1;
    std::function<void()> m_opening;
    std::function<void(const QString&)> m_reading;
    QHash<QString, Reader> m_readers;
    // Says when a caller leaves the bus.
    QDBusServiceWatcher* m_leaving = nullptr;
};

} // namespace ombrix
