#include "platform/front/BusHandOver.h"

#include <dbus/dbus.h>

#include <array>
#include <cstring>
#include <memory>

namespace ombrix {

namespace {

// The running instance answers once it has asked the bus who the caller is, and the bus can only tell while the
// caller is still connected: the launcher waits for that answer before it ends. A hung instance costs the bound.
constexpr int kAnswerBoundMs = 15000;

struct Closing {
    void operator()(DBusConnection* bus) const {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
};
struct Unref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};

// A private connection of its own, closed again before the answer is given: the program that may follow makes its
// own. None when there is no bus.
std::unique_ptr<DBusConnection, Closing> connect(const std::optional<std::string>& address, DBusError& error) {
    DBusConnection* bus = nullptr;
    if (!address) {
        bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    } else if ((bus = dbus_connection_open_private(address->c_str(), &error)) && !dbus_bus_register(bus, &error)) {
        Closing()(bus);
        bus = nullptr;
    }
    if (bus)
        // The library would end the whole process when the bus goes away.
        dbus_connection_set_exit_on_disconnect(bus, false);
    return std::unique_ptr<DBusConnection, Closing>(bus);
}

// Only these say that nobody holds the name. Any other error (a refusal, a hung owner's silence) comes from an owner,
// and a second instance beside it would be one too many.
bool saysNobody(const DBusError& error) {
    static constexpr std::array nobody = {DBUS_ERROR_SERVICE_UNKNOWN, DBUS_ERROR_NAME_HAS_NO_OWNER,
                                          DBUS_ERROR_DISCONNECTED, DBUS_ERROR_NO_SERVER};
    for (const char* name : nobody) {
        if (dbus_error_has_name(&error, name))
            return true;
    }
    return false;
}

} // namespace

BusHandOver::Answer BusHandOver::ask(const std::string& object, const std::optional<std::string>& address) {
    DBusError error;
    dbus_error_init(&error);
    Answer answer = Answer::nobody;
    if (const auto bus = connect(address, error)) {
        const std::unique_ptr<DBusMessage, Unref> call(
            dbus_message_new_method_call(OMBRIX_BUNDLE_IDENTIFIER, "/", OMBRIX_BUNDLE_IDENTIFIER, "open"));
        // The bus refuses a text that is not UTF-8, or holds a nul, as the object name: an identifier that cannot be
        // said is sent as none.
        const char* said = dbus_validate_utf8(object.c_str(), nullptr) && std::strlen(object.c_str()) == object.size()
                               ? object.c_str()
                               : "";
        if (call && dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &said, DBUS_TYPE_INVALID)) {
            dbus_message_set_auto_start(call.get(), false);
            const std::unique_ptr<DBusMessage, Unref> reply(
                dbus_connection_send_with_reply_and_block(bus.get(), call.get(), kAnswerBoundMs, &error));
            answer = reply || !saysNobody(error) ? Answer::asked : Answer::nobody;
        }
    }
    dbus_error_free(&error);
    return answer;
}

} // namespace ombrix
