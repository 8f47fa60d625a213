/*
 * Creates input devices on a wlroots compositor through its virtual pointer and virtual keyboard
 * protocols, using raw libwayland with interface tables written by hand. The tables below describe
 * each protocol to libwayland, and the enums name requests by their position in those tables.
 * VirtualDevice::make connects, binds the first seat and the wanted manager global from the
 * registry, and asks the manager for a device. The subclasses then marshal requests on m_device
 * and wait in send() until the compositor has read them. The destructor releases the device, then
 * the manager, the seat and finally the connection.
 */
#include "desktop/VirtualInput.h"

#include <QFile>

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

namespace ombrix::test {

namespace {

// The interfaces of the two protocols (zwlr_virtual_pointer_unstable_v1 and zwp_virtual_keyboard_unstable_v1,
// version 1), as their descriptions give them: only the requests these devices send are used, by their numbers.
extern const wl_interface kPointerManager;
extern const wl_interface kPointer;
extern const wl_interface kKeyboardManager;
extern const wl_interface kKeyboard;

// The types of the requests' object arguments: create_virtual_pointer(seat, new pointer),
// create_virtual_keyboard(seat, new keyboard); the rest take none.
const wl_interface* argumentTypes[] = {&wl_seat_interface, &kPointer, &wl_seat_interface, &kKeyboard,
                                       nullptr,            nullptr,   nullptr,            nullptr};
// The nulls after the two object pairs, shared by every request whose arguments are only numbers,
// fixed-point values or descriptors.
const wl_interface** const noObjects = argumentTypes + 4;

// Signatures use libwayland's letters: ? marks a nullable argument, o an object, n a new object, u
// an unsigned integer, i a signed one, f a fixed-point number and h a file descriptor.
const wl_message kPointerManagerRequests[] = {
    {"create_virtual_pointer", "?on", argumentTypes},
    {"destroy", "", nullptr},
};
// A request's position here is its opcode on the wire, so motion_absolute is 1, button 2, frame 4
// and destroy 8, as PointerRequest repeats below.
const wl_message kPointerRequests[] = {
    {"motion", "uff", noObjects},
    {"motion_absolute", "uuuuu", noObjects},
    {"button", "uuu", noObjects},
    {"axis", "uuf", noObjects},
    {"frame", "", nullptr},
    {"axis_source", "u", noObjects},
    {"axis_stop", "uu", noObjects},
    {"axis_discrete", "uufi", noObjects},
    {"destroy", "", nullptr},
};
const wl_message kKeyboardManagerRequests[] = {
    {"create_virtual_keyboard", "on", argumentTypes + 2},
};
const wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", noObjects},
    {"key", "uuu", noObjects},
    {"modifiers", "uuuu", noObjects},
    {"destroy", "", nullptr},
};
// The fields are name, version, request count and table, then event count and table; no events are
// declared for any of the four.
const wl_interface kPointerManager = {"zwlr_virtual_pointer_manager_v1", 1, 2, kPointerManagerRequests, 0, nullptr};
const wl_interface kPointer = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};
const wl_interface kKeyboardManager = {"zwp_virtual_keyboard_manager_v1", 1, 1, kKeyboardManagerRequests, 0, nullptr};
const wl_interface kKeyboard = {"zwp_virtual_keyboard_v1", 1, 4, kKeyboardRequests, 0, nullptr};

// Each value is the index of its request in the tables above; the keyboard manager has no destroy
// request, so VirtualKeyboard passes none for it.
enum PointerManagerRequest : quint32 { createVirtualPointer = 0, destroyPointerManager = 1 };
enum PointerRequest : quint32 { motionAbsolute = 1, button = 2, frame = 4, destroyPointer = 8 };
enum KeyboardManagerRequest : quint32 { createVirtualKeyboard = 0 };
enum KeyboardRequest : quint32 { setKeymap = 0, pressKey = 1, destroyKeyboard = 3 };

// The US layout as XKB's own files give it, which the compositor compiles and hands on to the programs.
constexpr char kKeymap[] = "xkb_keymap {\n"
                           "  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
                           "  xkb_types { include \"complete\" };\n"
                           "  xkb_compat { include \"complete\" };\n"
                           "  xkb_symbols { include \"pc+us+inet(evdev)\" };\n"
                           "};\n";

// Maps the names type() accepts to kernel key codes, which the compositor reads through the keymap
// sent when the keyboard is made.
struct Key {
    const char* name;
    quint32 code; // the kernel's
};
constexpr Key kKeys[] = {{"Escape", KEY_ESC}, {"Return", KEY_ENTER}, {"Up", KEY_UP},
                         {"Down", KEY_DOWN},  {"Tab", KEY_TAB},      {"space", KEY_SPACE}};

// The compositor's first seat and the global `wanted` as it announces them.
struct Globals {
    // Set by make before the roundtrip: the interface whose name announced looks for.
    const wl_interface* wanted = nullptr;
    wl_proxy* seat = nullptr;
    wl_proxy* manager = nullptr;
};

// Called for each global during make's first roundtrip; only the first seat and the first matching
// manager are bound, both at version 1, and later ones are skipped by the null checks.
void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, globals->wanted->name) == 0 && !globals->manager)
        globals->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, globals->wanted, 1));
}

// Nothing to do: the registry is destroyed right after its first roundtrip.
void withdrawn(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {announced, withdrawn};

} // namespace

VirtualDevice::VirtualDevice(std::optional<quint32> destroyManager, quint32 destroyDevice)
    : m_destroyManager(destroyManager), m_destroyDevice(destroyDevice) {}

// The device goes before its manager and the manager before the seat, each sent its destroy
// request where one exists. The final roundtrip makes the compositor read those requests before
// the connection closes. Each step is skipped when make stopped before setting that member.
VirtualDevice::~VirtualDevice() {
    if (m_device) {
        wl_proxy_marshal(m_device, m_destroyDevice);
        wl_proxy_destroy(m_device);
    }
    if (m_manager) {
        if (m_destroyManager)
            wl_proxy_marshal(m_manager, *m_destroyManager);
        wl_proxy_destroy(m_manager);
    }
    if (m_seat)
        wl_proxy_destroy(m_seat);
    if (m_display) {
        wl_display_roundtrip(m_display);
        wl_display_disconnect(m_display);
    }
}

// Example: a pointer passes kPointerManager, opcode 0 and kPointer. The first roundtrip sends the
// registry request and returns only after every global announced before it. Seat and manager are
// stored before the check, so the destructor releases whatever was bound on every failure path.
bool VirtualDevice::make(const QString& socket, const wl_interface& manager, quint32 create,
                         const wl_interface& device) {
    m_display = wl_display_connect(QFile::encodeName(socket).constData());
    if (!m_display)
        return false;
    Globals globals{&manager};
    wl_registry* registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    const int answered = wl_display_roundtrip(m_display);
    wl_registry_destroy(registry);
    m_seat = globals.seat;
    m_manager = globals.manager;
    if (answered < 0 || !m_seat || !m_manager)
        return false;
    // The seat is the object argument and nullptr fills the new-object slot; the second roundtrip
    // returns negative when the compositor rejects the request.
    m_device = wl_proxy_marshal_constructor(m_manager, create, &device, m_seat, nullptr);
    return m_device && wl_display_roundtrip(m_display) >= 0;
}

// A roundtrip flushes queued requests and blocks until the compositor has processed them; its
// error result is ignored here.
void VirtualDevice::send() { wl_display_roundtrip(m_display); }

VirtualPointer::VirtualPointer() : VirtualDevice(destroyPointerManager, destroyPointer) {}

std::unique_ptr<VirtualPointer> VirtualPointer::connect(const QString& socket) {
    // Built with new because the constructor is private; on failure the unique_ptr's destructor
    // releases what make set up.
    std::unique_ptr<VirtualPointer> pointer(new VirtualPointer);
    if (!pointer->make(socket, kPointerManager, createVirtualPointer, kPointer))
        return nullptr;
    return pointer;
}

// Each sent as a frame of its own, and read by the compositor before the next.
void VirtualPointer::moveTo(const QPoint& at, const QSize& layout) {
    // m_time starts at 0, so the first event carries time 1. The layout size tells the compositor
    // how to scale at: 640,400 in 1280x800 is the middle.
    wl_proxy_marshal(m_device, motionAbsolute, ++m_time, quint32(at.x()), quint32(at.y()), quint32(layout.width()),
                     quint32(layout.height()));
    wl_proxy_marshal(m_device, frame);
    send();
}

void VirtualPointer::click() {
    // Press and release each go in a frame of their own, read by the compositor before the next is
    // sent.
    for (const quint32 state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        wl_proxy_marshal(m_device, button, ++m_time, quint32(BTN_LEFT), state);
        wl_proxy_marshal(m_device, frame);
        send();
    }
}

VirtualKeyboard::VirtualKeyboard() : VirtualDevice(std::nullopt, destroyKeyboard) {}

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::connect(const QString& socket) {
    std::unique_ptr<VirtualKeyboard> keyboard(new VirtualKeyboard);
    if (!keyboard->make(socket, kKeyboardManager, createVirtualKeyboard, kKeyboard))
        return nullptr;
    // The compositor maps the layout from a file it is handed, with its closing zero.
    const int file = memfd_create("ombrix-keymap", MFD_CLOEXEC);
    if (file < 0)
        return nullptr;
    // Any short write fails the whole connect. sizeof counts the closing zero, so the size sent
    // includes it.
    const bool written = write(file, kKeymap, sizeof kKeymap) == qint64(sizeof kKeymap);
    if (written)
        wl_proxy_marshal(keyboard->m_device, setKeymap, quint32(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1), file,
                         quint32(sizeof kKeymap));
    // The descriptor is closed only after the compositor answered, and is closed as well when the
    // keymap was never sent.
    const bool answered = written && wl_display_roundtrip(keyboard->m_display) >= 0;
    close(file);
    return answered ? std::move(keyboard) : nullptr;
}

bool VirtualKeyboard::type(const char* name) {
    // Linear, case-sensitive search, so "return" is unknown and gives false before anything is
    // sent.
    const auto found = std::find_if(std::begin(kKeys), std::end(kKeys),
                                    [name](const Key& key) { return std::strcmp(key.name, name) == 0; });
    if (found == std::end(kKeys))
        return false;
    // No modifiers request is sent, so each key arrives without modifiers; each state is read by
    // the compositor before the next.
    for (const quint32 state : {WL_KEYBOARD_KEY_STATE_PRESSED, WL_KEYBOARD_KEY_STATE_RELEASED}) {
        wl_proxy_marshal(m_device, pressKey, ++m_time, found->code, state);
        send();
    }
    return true;
}

} // namespace ombrix::test
