#include "platform/X11Clients.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ombrix {

namespace {

// The source of an activation request: a pager or taskbar acting for the user, which window managers honour
// without their focus-stealing rules (the user did choose this window, in our menu).
constexpr quint32 kSourcePager = 2;
// Far more states than a window can hold; the bound keeps a broken property harmless.
constexpr quint32 kMostStates = 64;
// A client list of 2^16 windows is far beyond any desktop; the bound keeps a broken property harmless.
constexpr quint32 kMostWindows = 1 << 16;

// Reads one reply of the 32-bit values of a property; empty when the property is missing or of another format.
QList<quint32> cardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    QList<quint32> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply)
        return values;
    if (reply->format == 32) {
        const int count = xcb_get_property_value_length(reply) / 4;
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(data[i]);
    }
    std::free(reply);
    return values;
}

} // namespace

X11Clients::X11Clients(xcb_connection_t* connection) : X11Clients(connection, nullptr) {}

X11Clients::X11Clients(xcb_connection_t* connection, std::shared_ptr<xcb_connection_t> owned)
    : m_owned(std::move(owned)), m_connection(connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    if (screens.rem > 0)
        m_root = screens.data->root;
}

std::optional<X11Clients> X11Clients::application() {
    // A program without a window system (a bare QCoreApplication) has no connection to share.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* app = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app || !app->connection())
        return std::nullopt;
    return X11Clients(app->connection());
}

std::optional<X11Clients> X11Clients::connect(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    return X11Clients(connection, std::shared_ptr<xcb_connection_t>(connection, xcb_disconnect));
}

quint32 X11Clients::atom(const char* name) const { return atoms({name}).first(); }

QList<quint32> X11Clients::atoms(std::initializer_list<const char*> names) const {
    // Every question goes out before the first answer is awaited.
    QList<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names)
        cookies.append(xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name));
    QList<quint32> found;
    for (const xcb_intern_atom_cookie_t& cookie : std::as_const(cookies)) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        found.append(reply ? reply->atom : quint32(XCB_ATOM_NONE));
        std::free(reply);
    }
    return found;
}

QList<quint32> X11Clients::windowList(quint32 property) const {
    if (property == XCB_ATOM_NONE || !m_root)
        return {};
    return cardinals(m_connection,
                     xcb_get_property(m_connection, 0, m_root, property, XCB_ATOM_WINDOW, 0, kMostWindows));
}

QHash<qint32, quint32> X11Clients::windowsByProcess() const {
    QHash<qint32, quint32> owners;
    // The stacking list runs from the bottom to the top, so a later window of the same process replaces an
    // earlier one; window managers without it keep the list in mapping order.
    QList<quint32> windows = windowList(atom("_NET_CLIENT_LIST_STACKING"));
    if (windows.isEmpty())
        windows = windowList(atom("_NET_CLIENT_LIST"));
    if (windows.isEmpty())
        return owners;
    const quint32 wmPid = atom("_NET_WM_PID");
    if (wmPid == XCB_ATOM_NONE)
        return owners;
    // All questions first, then all answers: one round trip for the whole list.
    QList<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const quint32 window : windows)
        cookies.append(xcb_get_property(m_connection, 0, window, wmPid, XCB_ATOM_CARDINAL, 0, 1));
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QList<quint32> pid = cardinals(m_connection, cookies[i]);
        if (!pid.isEmpty() && pid.first() > 0)
            owners.insert(qint32(pid.first()), windows[i]);
    }
    return owners;
}

ReservedRoom X11Clients::reservedRoom() const {
    const QList<quint32> names = atoms(
        {"_NET_CLIENT_LIST", "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT", "_NET_CURRENT_DESKTOP", "_NET_WORKAREA"});
    if (!m_root || std::count(names.cbegin(), names.cend(), quint32(XCB_ATOM_NONE)) > 0)
        return {};
    // Four numbers for each monitor or desktop: far fewer than this bound.
    constexpr quint32 kMostAreaFields = 4 * 64;
    // The list, the desktop on show and the window manager's work areas in one round trip.
    const xcb_get_property_cookie_t listed =
        xcb_get_property(m_connection, 0, m_root, names[0], XCB_ATOM_WINDOW, 0, kMostWindows);
    const xcb_get_property_cookie_t shown = xcb_get_property(m_connection, 0, m_root, names[3], XCB_ATOM_CARDINAL, 0, 1);
    const xcb_get_property_cookie_t announced =
        xcb_get_property(m_connection, 0, m_root, names[4], XCB_ATOM_CARDINAL, 0, kMostAreaFields);
    const QList<quint32> windows = cardinals(m_connection, listed);
    const QList<quint32> desktop = cardinals(m_connection, shown);
    // Without a desktop said, the first one is on show.
    const quint32 onShow = desktop.isEmpty() ? 0 : desktop.first();
    ReservedRoom room;
    room.screenWorkArea = ReservedRoom::screenWorkAreaOf(cardinals(m_connection, announced), onShow);
    const QByteArray areasName = "_GTK_WORKAREAS_D" + QByteArray::number(onShow);
    // The work areas' name is asked only of a server that knows it (a compositor published them), with the struts
    // of every window: one round trip for all of them.
    const xcb_intern_atom_cookie_t areasAtom =
        xcb_intern_atom(m_connection, 1, quint16(areasName.size()), areasName.constData());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const QSize root(screen->width_in_pixels, screen->height_in_pixels);
    constexpr quint32 kPartialFields = 12;
    constexpr quint32 kWholeFields = 4;
    QList<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    cookies.reserve(windows.size());
    for (const quint32 window : windows)
        cookies.append({xcb_get_property(m_connection, 0, window, names[1], XCB_ATOM_CARDINAL, 0, kPartialFields),
                        xcb_get_property(m_connection, 0, window, names[2], XCB_ATOM_CARDINAL, 0, kWholeFields)});
    xcb_intern_atom_reply_t* areasReply = xcb_intern_atom_reply(m_connection, areasAtom, nullptr);
    const quint32 areas = areasReply ? areasReply->atom : quint32(XCB_ATOM_NONE);
    std::free(areasReply);
    for (const auto& [partial, whole] : std::as_const(cookies))
        room.strips += DockStruts::of(cardinals(m_connection, partial), cardinals(m_connection, whole), root);
    if (areas != XCB_ATOM_NONE) {
        room.workAreas = ReservedRoom::workAreasOf(cardinals(
            m_connection, xcb_get_property(m_connection, 0, m_root, areas, XCB_ATOM_CARDINAL, 0, kMostAreaFields)));
    }
    return room;
}

void X11Clients::activate(quint32 window) const {
    const quint32 active = atom("_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE || !m_root)
        return;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = active;
    event.data.data32[0] = kSourcePager;
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = XCB_NONE;
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
}

std::optional<quint32> X11Clients::activeWindow() const {
    const quint32 active = atom("_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE || !m_root)
        return std::nullopt;
    const QList<quint32> window =
        cardinals(m_connection, xcb_get_property(m_connection, 0, m_root, active, XCB_ATOM_WINDOW, 0, 1));
    if (window.isEmpty() || window.first() == XCB_NONE)
        return std::nullopt;
    return window.first();
}

std::optional<quint32> X11Clients::activeClient() const {
    const QList<quint32> names = atoms({"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST"});
    if (names[0] == XCB_ATOM_NONE || !m_root)
        return std::nullopt;
    // Both questions go out before the first answer is awaited.
    const xcb_get_property_cookie_t active = xcb_get_property(m_connection, 0, m_root, names[0], XCB_ATOM_WINDOW, 0, 1);
    const QList<quint32> clients = windowList(names[1]);
    const QList<quint32> window = cardinals(m_connection, active);
    if (window.isEmpty() || window.first() == XCB_NONE || !clients.contains(window.first()))
        return std::nullopt;
    return window.first();
}

bool X11Clients::otherProgramActive() const {
    const std::optional<quint32> active = activeClient();
    if (!active)
        return false;
    const QWindowList windows = QGuiApplication::allWindows();
    return std::none_of(windows.cbegin(), windows.cend(),
                        [&](const QWindow* window) { return window->handle() && quint32(window->winId()) == *active; });
}

bool X11Clients::pointerButtonHeld() const {
    if (!m_root)
        return false;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    if (!reply)
        return false;
    const quint16 buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const bool held = (reply->mask & buttons) != 0;
    std::free(reply);
    return held;
}

bool X11Clients::compositing() const {
    const quint32 selection = atom("_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
    if (!reply)
        return false;
    const bool owned = reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

void X11Clients::keepOutOfTaskbars(quint32 window) const {
    // Asked as a popover opens: two round trips to the server, not four.
    const QList<quint32> names = atoms({"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    const quint32 state = names.first();
    if (state == XCB_ATOM_NONE || !window)
        return;
    QList<quint32> states =
        cardinals(m_connection, xcb_get_property(m_connection, 0, window, state, XCB_ATOM_ATOM, 0, kMostStates));
    for (const quint32 wanted : names.sliced(1)) {
        if (wanted != XCB_ATOM_NONE && !states.contains(wanted))
            states.append(wanted);
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, quint32(states.size()),
                        states.constData());
    xcb_flush(m_connection);
}

void X11Clients::setInputShape(quint32 window, const QList<QRect>& rectangles) const {
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(m_connection, &xcb_shape_id);
    if (!window || !shape || !shape->present)
        return;
    QList<xcb_rectangle_t> rects;
    rects.reserve(rectangles.size());
    for (const QRect& r : rectangles) {
        if (!r.isEmpty())
            rects.append({qint16(r.x()), qint16(r.y()), quint16(r.width()), quint16(r.height())});
    }
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         quint32(rects.size()), rects.constData());
    xcb_flush(m_connection);
}

void X11Clients::flush() const { xcb_flush(m_connection); }

} // namespace ombrix
