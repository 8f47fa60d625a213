#pragma once

#include <dbus/dbus.h>

#include <future>
#include <optional>
#include <string>

namespace ombrix::test {

// A call as large as another program on the bus may make: `member` of `interface` at `path` of `service`, on the bus
// at `address`, with one text argument of `bytes` bytes. It is made from a connection of the bus library's own, on a
// thread of its own, so that the test's event loop serves the callee meanwhile. The future holds the name of the error
// the callee answered with (empty for a reply), or none when nothing answered within two minutes.
inline std::future<std::optional<std::string>> hugeBusCall(std::string address, std::string service, std::string path,
                                                           std::string interface, std::string member, size_t bytes) {
    return std::async(std::launch::async, [=]() -> std::optional<std::string> {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* caller = dbus_connection_open_private(address.c_str(), &error);
        std::optional<std::string> answer;
        if (caller && dbus_bus_register(caller, &error)) {
            DBusMessage* call =
                dbus_message_new_method_call(service.c_str(), path.c_str(), interface.c_str(), member.c_str());
            const std::string text(bytes, 'o');
            const char* said = text.c_str();
            dbus_message_append_args(call, DBUS_TYPE_STRING, &said, DBUS_TYPE_INVALID);
            DBusMessage* reply = dbus_connection_send_with_reply_and_block(caller, call, 120'000, &error);
            if (reply) {
                answer = std::string();
                dbus_message_unref(reply);
            } else if (dbus_error_is_set(&error) && !dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) &&
                       !dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT)) {
                answer = std::string(error.name);
            }
            dbus_message_unref(call);
        }
        if (caller) {
            dbus_connection_close(caller);
            dbus_connection_unref(caller);
        }
        dbus_error_free(&error);
        return answer;
    });
}

} // namespace ombrix::test
