#include "platform/BusReading.h"

#include <QDBusConnection>

#include <dbus/dbus.h>

#include <algorithm>

namespace ombrix {

namespace {

// Several of the largest messages the bus carries, so that no call, nor a few at once, stops the reading.
constexpr long kHeldBytesBound = 4L * DBUS_MAXIMUM_MESSAGE_LENGTH;

} // namespace

void BusReading::goOnAfterHugeCalls(const QDBusConnection& connection) {
    if (auto* bus = static_cast<DBusConnection*>(connection.internalPointer()))
        dbus_connection_set_max_received_size(bus,
                                              std::max(kHeldBytesBound, dbus_connection_get_max_received_size(bus)));
}

} // namespace ombrix
