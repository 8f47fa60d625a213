// The stopwatch of the desktop timing scripts (bench/first-menu.sh, bench/second-launch.sh): it watches the top of
// the X screen named by DISPLAY and prints one line the moment a window appears there or goes, stamped with the wall
// clock (CLOCK_REALTIME, in microseconds, the unit of bash's EPOCHREALTIME and of dbus-monitor's stamps):
//
//   <microseconds> map <pid> <type> <width>x<height> <override|managed>
//   <microseconds> unmap <pid> <type>
//
// <pid> is the _NET_WM_PID of the window or of the client a window manager's frame holds (-1 when none says), <type>
// the last part of its first _NET_WM_WINDOW_TYPE ("POPUP_MENU", "NORMAL", "UTILITY"; "-" when it has none). The
// last word says whether the window is a popup the window manager leaves alone (menus, tooltips) or one it manages. The
// line "ready" comes first, once the watch is on. It ends when its standard input closes or the server goes.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

long long micros() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1'000'000LL + now.tv_nsec / 1000;
}

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

struct Client {
    long pid = -1;
    std::string type = "-";
};

// What `window` says of itself, or failing that the first of its children, two levels down, that says anything:
// a window manager maps its frame, which holds the client in a window of its own.
Client clientOf(xcb_connection_t* x, xcb_window_t window, xcb_atom_t pidAtom, xcb_atom_t typeAtom, int depth) {
    Client client;
    Owned<xcb_get_property_reply_t> pid(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (pid && xcb_get_property_value_length(pid.get()) >= 4)
        client.pid = long(*static_cast<uint32_t*>(xcb_get_property_value(pid.get())));
    Owned<xcb_get_property_reply_t> type(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, typeAtom, XCB_ATOM_ATOM, 0, 1), nullptr));
    if (type && xcb_get_property_value_length(type.get()) >= 4) {
        const xcb_atom_t first = *static_cast<xcb_atom_t*>(xcb_get_property_value(type.get()));
        Owned<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(x, xcb_get_atom_name(x, first), nullptr));
        if (name) {
            std::string full(xcb_get_atom_name_name(name.get()), size_t(xcb_get_atom_name_name_length(name.get())));
            const std::string prefix = "_NET_WM_WINDOW_TYPE_";
            client.type = full.rfind(prefix, 0) == 0 ? full.substr(prefix.size()) : full;
        }
    }
    if (client.pid >= 0 || depth == 0)
        return client;
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr));
    if (!tree)
        return client;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const Client inner = clientOf(x, children[i], pidAtom, typeAtom, depth - 1);
        if (inner.pid >= 0)
            return inner;
    }
    return client;
}

} // namespace

int main() {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "window_watch: no X server at DISPLAY\n");
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = atom(x, "_NET_WM_PID");
    const xcb_atom_t typeAtom = atom(x, "_NET_WM_WINDOW_TYPE");
    xcb_flush(x);
    std::printf("ready\n");

    std::map<xcb_window_t, Client> shown;
    pollfd watched[2] = {{xcb_get_file_descriptor(x), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents != 0) {
            char spare[256];
            if (read(STDIN_FILENO, spare, sizeof spare) <= 0)
                break;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            // Stamped as read, before the round trips that name the window.
            const long long at = micros();
            const uint8_t kind = event->response_type & 0x7f;
            if (kind == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (map->event == screen->root) {
                    const Client client = clientOf(x, map->window, pidAtom, typeAtom, 2);
                    shown[map->window] = client;
                    Owned<xcb_get_geometry_reply_t> geometry(
                        xcb_get_geometry_reply(x, xcb_get_geometry(x, map->window), nullptr));
                    std::printf("%lld map %ld %s %dx%d %s\n", at, client.pid, client.type.c_str(),
                                geometry ? geometry->width : 0, geometry ? geometry->height : 0,
                                map->override_redirect ? "override" : "managed");
                }
            } else if (kind == XCB_UNMAP_NOTIFY) {
                const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                if (const auto found = shown.find(unmap->window);
                    unmap->event == screen->root && found != shown.end()) {
                    std::printf("%lld unmap %ld %s\n", at, found->second.pid, found->second.type.c_str());
                    shown.erase(found);
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(x))
            break;
    }
    xcb_disconnect(x);
    return 0;
}
