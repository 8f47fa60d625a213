/*
 * Creates a virtual pointer on a wlroots compositor through zwlr_virtual_pointer_manager_v1, using
 * raw libwayland with interface tables written by hand. connect opens the socket, binds the first
 * seat and the manager from the registry in one roundtrip, and asks the manager for a pointer.
 * moveTo and click then marshal requests on m_pointer and wait in send() until the compositor has
 * read them. The destructor releases the pointer, the manager, the seat and the connection, in
 * that order.
 */
#include "desktop/VirtualPointer.h"

#include <QFile>

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <cstring>

namespace ombrix::test {

namespace {

// The two interfaces of the protocol (zwlr_virtual_pointer_unstable_v1, version 1), as its description gives them:
// only the requests this pointer sends are used, by their numbers.
extern const wl_interface kManager;
extern const wl_interface kPointer;

// The types of the requests' object arguments: create_virtual_pointer(seat, new pointer); the rest take none.
const wl_interface* argumentTypes[] = {&wl_seat_interface, &kPointer, nullptr, nullptr, nullptr, nullptr};

// Signatures use libwayland's letters: ? nullable, o object, n new object, u unsigned, f
// fixed-point, i signed.
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", argumentTypes},
    {"destroy", "", nullptr},
};
// argumentTypes + 2 points at the nulls after the create pair. A request's index here is its
// opcode, as PointerRequest repeats.
const wl_message kPointerRequests[] = {
    {"motion", "uff", argumentTypes + 2},
    {"motion_absolute", "uuuuu", argumentTypes + 2},
    {"button", "uuu", argumentTypes + 2},
    {"axis", "uuf", argumentTypes + 2},
    {"frame", "", nullptr},
    {"axis_source", "u", argumentTypes + 2},
    {"axis_stop", "uu", argumentTypes + 2},
    {"axis_discrete", "uufi", argumentTypes + 2},
    {"destroy", "", nullptr},
};
const wl_interface kManager = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};
const wl_interface kPointer = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};

enum ManagerRequest : quint32 { createVirtualPointer = 0, destroyManager = 1 };
enum PointerRequest : quint32 { motionAbsolute = 1, button = 2, frame = 4, destroyPointer = 8 };

struct Globals {
    wl_proxy* seat = nullptr;
    wl_proxy* manager = nullptr;
};

// Binds only the first seat and the first manager announced, both at version 1.
void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, kManager.name) == 0 && !globals->manager)
        globals->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManager, 1));
}

void withdrawn(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {announced, withdrawn};

} // namespace

// Built with new because the constructor is private. Seat and manager are stored before the check,
// so the destructor releases them on every failure path. The closing send waits until the pointer
// exists on the compositor.
std::unique_ptr<VirtualPointer> VirtualPointer::connect(const QString& socket) {
    std::unique_ptr<VirtualPointer> pointer(new VirtualPointer);
    pointer->m_display = wl_display_connect(QFile::encodeName(socket).constData());
    if (!pointer->m_display)
        return nullptr;
    Globals globals;
    wl_registry* registry = wl_display_get_registry(pointer->m_display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    const int answered = wl_display_roundtrip(pointer->m_display);
    wl_registry_destroy(registry);
    pointer->m_seat = globals.seat;
    pointer->m_manager = globals.manager;
    if (answered < 0 || !globals.seat || !globals.manager)
        return nullptr;
    pointer->m_pointer =
        wl_proxy_marshal_constructor(pointer->m_manager, createVirtualPointer, &kPointer, pointer->m_seat, nullptr);
    if (!pointer->m_pointer)
        return nullptr;
    pointer->send();
    return pointer;
}

// The pointer goes before the manager and the manager before the seat; the final roundtrip makes
// the compositor read the destroy requests before the connection closes.
VirtualPointer::~VirtualPointer() {
    if (m_pointer) {
        wl_proxy_marshal(m_pointer, destroyPointer);
        wl_proxy_destroy(m_pointer);
    }
    if (m_manager) {
        wl_proxy_marshal(m_manager, destroyManager);
        wl_proxy_destroy(m_manager);
    }
    if (m_seat)
        wl_proxy_destroy(m_seat);
    if (m_display) {
        wl_display_roundtrip(m_display);
        wl_display_disconnect(m_display);
    }
}

// m_time starts at 0, so the first event carries time 1. at is scaled by layout: 640,400 in
// 1280x800 is the middle.
void VirtualPointer::moveTo(const QPoint& at, const QSize& layout) {
    wl_proxy_marshal(m_pointer, motionAbsolute, ++m_time, quint32(at.x()), quint32(at.y()), quint32(layout.width()),
                     quint32(layout.height()));
    wl_proxy_marshal(m_pointer, frame);
    send();
}

// Press and release each go in a frame of their own, read by the compositor before the next is
// sent.
void VirtualPointer::click() {
    for (const quint32 state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        wl_proxy_marshal(m_pointer, button, ++m_time, quint32(BTN_LEFT), state);
        wl_proxy_marshal(m_pointer, frame);
        send();
    }
}

// Blocks until the compositor has processed everything sent; errors are ignored.
void VirtualPointer::send() { wl_display_roundtrip(m_display); }

} // namespace ombrix::test
