// The notification server of bench/notify-flood.sh: owns org.freedesktop.Notifications on the session bus named by
// DBUS_SESSION_BUS_ADDRESS and answers each Notify call with a new number, after spending the microseconds given as
// its argument on it (0 by default), as a server drawing its bubbles does. It prints "ready" once it owns the name and,
// when SIGTERM ends it, "answered N". Any other call is refused.
#include <dbus/dbus.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";

volatile std::sig_atomic_t g_stop = 0;

extern "C" void onTerm(int) { g_stop = 1; }

} // namespace

int main(int argc, char** argv) {
    const long cost = argc > 1 ? std::atol(argv[1]) : 0;
    std::signal(SIGTERM, onTerm);
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus) {
        std::fprintf(stderr, "notify_server: %s\n", error.message);
        return 1;
    }
    dbus_connection_set_exit_on_disconnect(bus, false);
    if (dbus_bus_request_name(bus, kName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::fprintf(stderr, "notify_server: the name is taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    dbus_uint32_t last = 0;
    unsigned long answered = 0;
    while (!g_stop && dbus_connection_read_write(bus, 100)) {
        while (DBusMessage* call = dbus_connection_pop_message(bus)) {
            if (dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
                DBusMessage* reply = nullptr;
                if (dbus_message_is_method_call(call, kName, "Notify")) {
                    if (cost > 0) {
                        const timespec spend{cost / 1'000'000, (cost % 1'000'000) * 1000};
                        nanosleep(&spend, nullptr);
                    }
                    reply = dbus_message_new_method_return(call);
                    ++last;
                    dbus_message_append_args(reply, DBUS_TYPE_UINT32, &last, DBUS_TYPE_INVALID);
                    ++answered;
                } else {
                    reply = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "not served here");
                }
                dbus_connection_send(bus, reply, nullptr);
                dbus_message_unref(reply);
            }
            dbus_message_unref(call);
        }
    }
    std::printf("answered %lu\n", answered);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return 0;
}
