/*
 * Turns the menu's wire records into D-Bus arguments and back, and registers them with the bus
 * library. A node is written as a structure of its id, its properties and an array of variants,
 * each holding one child node, so a layout nests to any depth; reading undoes this child by child.
 * The records must be registered before a connection marshals them.
 */
#include "platform/ExportedMenuWire.h"

#include <QDBusMetaType>

namespace ombrix {

// Compares whole subtrees, since the children lists are compared element by element with this same
// operator.
bool operator==(const ExportedMenuNode& a, const ExportedMenuNode& b) {
    return a.id == b.id && a.properties == b.properties && a.children == b.children;
}

void registerExportedMenuWire() {
    qDBusRegisterMetaType<ExportedMenuNode>();
    qDBusRegisterMetaType<ExportedMenuProperties>();
    qDBusRegisterMetaType<ExportedMenuPropertiesList>();
    qDBusRegisterMetaType<ExportedMenuRemoval>();
    qDBusRegisterMetaType<ExportedMenuRemovalList>();
    qDBusRegisterMetaType<ExportedMenuEvent>();
    qDBusRegisterMetaType<ExportedMenuEventList>();
    qDBusRegisterMetaType<ExportedMenuShortcut>();
}

// Each child goes inside a variant rather than as a plain node, so the array's element type is the
// variant type given to beginArray.
QDBusArgument& operator<<(QDBusArgument& argument, const ExportedMenuNode& node) {
    argument.beginStructure();
    argument << node.id << node.properties;
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const ExportedMenuNode& child : node.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ExportedMenuNode& node) {
    // Resets the node first, so the children appended below never pile onto what it held before.
    node = ExportedMenuNode();
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        ExportedMenuNode read;
        // A child read from the bus arrives as an undecoded argument inside the variant; it is
        // read through this same operator, which recurses for deeper levels.
        child.variant().value<QDBusArgument>() >> read;
        node.children.append(std::move(read));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ExportedMenuProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ExportedMenuProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ExportedMenuRemoval& removal) {
    argument.beginStructure();
    argument << removal.id << removal.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ExportedMenuRemoval& removal) {
    argument.beginStructure();
    argument >> removal.id >> removal.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ExportedMenuEvent& event) {
    argument.beginStructure();
    // The fields go out in this order, and the reader below takes them back in the same order.
    argument << event.id << event.name << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ExportedMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.name >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

} // namespace ombrix
