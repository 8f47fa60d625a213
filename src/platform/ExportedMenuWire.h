#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QVariantMap>

namespace ombrix {

// The records of an exported menu (com.canonical.dbusmenu) as they travel on the bus.

// One entry and the entries under it: (ia{sv}av), each child a variant holding the same record.
struct ExportedMenuNode {
    int id = 0;
    QVariantMap properties;
    QList<ExportedMenuNode> children;
};
// Out of the record: the list of children compares its elements, which must be complete by then.
bool operator==(const ExportedMenuNode& a, const ExportedMenuNode& b);

// The properties of one entry: (ia{sv}).
struct ExportedMenuProperties {
    int id = 0;
    QVariantMap properties;

    friend bool operator==(const ExportedMenuProperties&, const ExportedMenuProperties&) = default;
};
using ExportedMenuPropertiesList = QList<ExportedMenuProperties>;

// The names of the properties an entry no longer has: (ias).
struct ExportedMenuRemoval {
    int id = 0;
    QStringList names;

    friend bool operator==(const ExportedMenuRemoval&, const ExportedMenuRemoval&) = default;
};
using ExportedMenuRemovalList = QList<ExportedMenuRemoval>;

// One event of a group a host sends at once: (isvu).
struct ExportedMenuEvent {
    int id = 0;
    QString name;
    QDBusVariant data;
    uint timestamp = 0;
};
using ExportedMenuEventList = QList<ExportedMenuEvent>;

// The keys of an entry's shortcut, "Control" then "Q": aas, one list per key combination.
using ExportedMenuShortcut = QList<QStringList>;

// Makes the records above known to the bus library; safe to call more than once.
void registerExportedMenuWire();

QDBusArgument& operator<<(QDBusArgument& argument, const ExportedMenuNode& node);
const QDBusArgument& operator>>(const QDBusArgument& argument, ExportedMenuNode& node);
QDBusArgument& operator<<(QDBusArgument& argument, const ExportedMenuProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, ExportedMenuProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const ExportedMenuRemoval& removal);
const QDBusArgument& operator>>(const QDBusArgument& argument, ExportedMenuRemoval& removal);
QDBusArgument& operator<<(QDBusArgument& argument, const ExportedMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, ExportedMenuEvent& event);

} // namespace ombrix

Q_DECLARE_METATYPE(ombrix::ExportedMenuNode)
Q_DECLARE_METATYPE(ombrix::ExportedMenuProperties)
Q_DECLARE_METATYPE(ombrix::ExportedMenuRemoval)
Q_DECLARE_METATYPE(ombrix::ExportedMenuEvent)
