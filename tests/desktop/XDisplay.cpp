/*
 * Watches an X server for the tests over an xcb connection: construction selects substructure and
 * property events on the root, and a socket notifier drains them into a table of top-level windows
 * that is handed on to an optional report callback. Every query (atoms, properties, the window
 * tree, focus, images) sends its request and then blocks on the reply, which a scoped holder
 * frees. A second connection, opened only when property reports are first asked for, hears
 * property changes on each newly made top-level window. Clipboard reads make a hidden window once
 * and turn the loop until the selection's answer has been counted by the drain.
 */
#include "desktop/XDisplay.h"

#include "support/TestSupport.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ombrix::test {

namespace {

// Frees an xcb reply when it goes.
template <typename Reply>
struct Owned {
    Reply* reply = nullptr;
    explicit Owned(Reply* r) : reply(r) {}
    // std::free does nothing on null, so a failed request (null reply) needs no separate path.
    ~Owned() { std::free(reply); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// xcb_get_property counts its length in 32-bit units, so this reads at most 4096 bytes; a longer
// value is cut at that size.
constexpr quint32 kLongest = 1024; // 32-bit values read of a property: more than any property here holds

} // namespace

std::unique_ptr<XDisplay> XDisplay::connect(const QString& display) {
    // xcb_connect hands back a connection object even when it fails, so the error is checked on it
    // and it must still be disconnected.
    xcb_connection_t* connection = xcb_connect(display.toUtf8().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // The constructor is private, which is why std::make_unique cannot be used here.
    return std::unique_ptr<XDisplay>(new XDisplay(connection, display.toUtf8()));
}

XDisplay::XDisplay(xcb_connection_t* connection, QByteArray display)
    : m_connection(connection), m_display(std::move(display)) {
    // Only the first screen is looked at; its root and size are read once and kept.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_size = QSize(screen->width_in_pixels, screen->height_in_pixels);
    // Windows coming and going at the top level, and the root's properties (work area, window manager check).
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    // Only bytes arriving on the socket wake this; events that a blocking reply pulled into xcb's
    // queue do not, which is why catchUp and clipboard call drain themselves.
    m_events = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    QObject::connect(m_events.get(), &QSocketNotifier::activated, m_events.get(), [this] { drain(); });
}

XDisplay::~XDisplay() {
    // The notifiers go before their connections are closed, so none is left watching a descriptor
    // that is gone.
    m_events.reset();
    m_watchEvents.reset();
    if (m_watch)
        xcb_disconnect(m_watch);
    xcb_disconnect(m_connection);
}

void XDisplay::drain() {
    // The events mostly only wake the loop; what they say is read again from the server. What they say of the
    // top-level windows is kept, for the reports.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // Stays null for events that touch no tracked window, so only creation, moves, resizes and
        // map changes of tracked windows reach the report.
        Report* top = nullptr;
        // Clearing the high bit folds events sent by other clients (SendEvent) into the same
        // cases.
        switch (event->response_type & ~0x80) {
        case XCB_CREATE_NOTIFY: {
            const auto* made = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            // A new entry replaces any stale one under the same id; windows made before this
            // connection never enter the table, so later changes to them are ignored below.
            top = &m_tops[made->window];
            *top = Report{made->window, QRect(made->x, made->y, made->width, made->height), false};
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* placed = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (placed->event != m_root || !m_tops.contains(placed->window))
                break;
            top = &m_tops[placed->window];
            top->frame = QRect(placed->x, placed->y, placed->width, placed->height);
            break;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            // The two events have the same fields where these are read.
            const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (mapped->event != m_root || !m_tops.contains(mapped->window))
                break;
            top = &m_tops[mapped->window];
            // Both event kinds share this case, so the kind is read again to tell mapping from
            // unmapping.
            top->mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            // A destroyed window leaves the table without a report.
            m_tops.remove(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            break;
        case XCB_SELECTION_NOTIFY:
            // Only counted; clipboard compares the count against the one it saw before its
            // request.
            ++m_selectionAnswers;
            break;
        default:
            break;
        }
        // top points into m_tops, not into the event, so the report stays valid after the free.
        std::free(event);
        if (top && m_report)
            m_report(*top);
    }
}

void XDisplay::catchUp() {
    // A round trip: every event the server sent before its answer is in by then.
    const Owned answer(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    drain();
}

void XDisplay::setPropertyReports(const char* property, PropertyChange changed) {
    m_watched = atom(property);
    m_changed = std::move(changed);
    // A later call only swaps the property and callback; the second connection is opened once and
    // kept, and a null callback opens nothing.
    if (m_watch || !m_changed)
        return;
    m_watch = xcb_connect(m_display.constData(), nullptr);
    if (xcb_connection_has_error(m_watch))
        return;
    // The windows made at the top level, each watched as it is made: before its maker could set much on it.
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_watch, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_watch);
    m_watchEvents = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_watch), QSocketNotifier::Read);
    QObject::connect(m_watchEvents.get(), &QSocketNotifier::activated, m_watchEvents.get(), [this] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_watch)) {
            switch (event->response_type & ~0x80) {
            case XCB_CREATE_NOTIFY: {
                // Property events are selected per window, as it is made, and only on this
                // connection, so changes made before the selection was registered are not heard.
                const quint32 changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(m_watch, reinterpret_cast<const xcb_create_notify_event_t*>(event)->window,
                                             XCB_CW_EVENT_MASK, &changes);
                xcb_flush(m_watch);
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (m_changed && changed->atom == m_watched)
                    m_changed(changed->window, changed->time);
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
    });
}

quint32 XDisplay::atom(const char* name) const {
    const QByteArray key(name);
    // Each name is interned once per connection; a failed lookup is cached as none too.
    // only_if_exists is 0, so an unknown name is created on the server.
    if (const auto known = m_atoms.constFind(key); known != m_atoms.constEnd())
        return *known;
    Owned reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr));
    const quint32 found = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    m_atoms.insert(key, found);
    return found;
}

QByteArray XDisplay::atomName(quint32 value) const {
    Owned reply(xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, value), nullptr));
    if (!reply)
        return {};
    // The name xcb returns is not null-terminated, so its length is passed explicitly.
    return QByteArray(xcb_get_atom_name_name(reply.reply), xcb_get_atom_name_name_length(reply.reply));
}

QList<quint32> XDisplay::cardinals(quint32 window, const char* property, quint32 type) const {
    QList<quint32> values;
    Owned reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(property), type, 0, kLongest), nullptr));
    // Values of any other format are not 32-bit and give an empty list.
    if (!reply || reply->format != 32)
        return values;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.reply));
    // The value length is in bytes, so a 16-byte value such as one desktop's work area gives four
    // values.
    for (int i = 0; i < xcb_get_property_value_length(reply.reply) / 4; ++i)
        values.append(data[i]);
    return values;
}

QRect XDisplay::screen() const { return QRect(QPoint(0, 0), m_size); }

QRect XDisplay::workArea() const {
    // The property holds x, y, width and height for each desktop; only the first desktop's four
    // values are used.
    const QList<quint32> area = cardinals(m_root, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    if (area.size() < 4)
        return screen();
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

bool XDisplay::selectionOwned(const char* name) const {
    Owned reply(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom(name)), nullptr));
    return reply && reply->owner != XCB_NONE;
}

bool XDisplay::rootHas(const char* property) const {
    // Reading one unit of any type is enough: the reply's type is none exactly when the root lacks
    // the property.
    Owned reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, atom(property), XCB_ATOM_ANY, 0, 1), nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

QList<XDisplay::Window> XDisplay::viewable() const {
    QList<Window> found;
    // Level by level: all questions of a level first, then all answers, so a tree of a few hundred windows costs a
    // few round trips per level.
    QList<quint32> level{m_root};
    while (!level.isEmpty()) {
        QList<xcb_query_tree_cookie_t> trees;
        for (const quint32 window : level)
            trees.append(xcb_query_tree(m_connection, window));
        QList<QPair<quint32, quint32>> children; // window, parent
        for (qsizetype i = 0; i < level.size(); ++i) {
            Owned tree(xcb_query_tree_reply(m_connection, trees[i], nullptr));
            if (!tree)
                continue;
            const xcb_window_t* list = xcb_query_tree_children(tree.reply);
            for (int c = 0; c < xcb_query_tree_children_length(tree.reply); ++c)
                children.append({list[c], level[i]});
        }
        QList<xcb_get_window_attributes_cookie_t> attributes;
        for (const auto& child : children)
            attributes.append(xcb_get_window_attributes(m_connection, child.first));
        QList<quint32> next;
        for (qsizetype i = 0; i < children.size(); ++i) {
            Owned attribute(xcb_get_window_attributes_reply(m_connection, attributes[i], nullptr));
            // A window that is not viewable is dropped together with its whole subtree, since only
            // viewable windows are carried to the next level.
            if (!attribute || attribute->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            next.append(children[i].first);
            Window window;
            window.id = children[i].first;
            window.parent = children[i].second;
            window.overrideRedirect = attribute->override_redirect;
            found.append(window);
        }
        level = next;
    }
    for (Window& window : found) {
        // The geometry gives the size and the translation of the window's origin gives its place
        // in root coordinates, so nested windows get absolute frames.
        Owned geometry(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window.id), nullptr));
        Owned origin(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window.id, m_root, 0, 0), nullptr));
        if (geometry && origin)
            window.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        const QList<quint32> pid = cardinals(window.id, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (!pid.isEmpty())
            window.pid = pid.first();
        for (const quint32 type : cardinals(window.id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM))
            window.types.append(atomName(type));
        Owned name(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window.id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
            nullptr));
        if (name && name->format == 8) {
            const QByteArray value(static_cast<const char*>(xcb_get_property_value(name.reply)),
                                   xcb_get_property_value_length(name.reply));
            // WM_CLASS holds the instance and then the class, each ended by a null; with no null
            // at all, left(-1) keeps the whole value.
            window.instance = value.left(value.indexOf('\0'));
        }
    }
    return found;
}

QList<QByteArray> XDisplay::states(quint32 window) const {
    QList<QByteArray> names;
    for (const quint32 state : cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM))
        names.append(atomName(state));
    return names;
}

double XDisplay::opacity(quint32 window) const {
    const QList<quint32> value = cardinals(window, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL);
    // The full 32-bit range maps onto 0 to 1: 0x7fffffff gives about 0.5.
    return value.isEmpty() ? 1.0 : double(value.first()) / 0xffffffffU;
}

std::optional<QString> XDisplay::clipboard(std::chrono::milliseconds within) {
    // A 1x1 window at (-1, -1), made on the first call and kept, receives the owner's converted
    // text.
    if (m_pasteInto == 0) {
        m_pasteInto = xcb_generate_id(m_connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_pasteInto, m_root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    }
    const xcb_atom_t into = atom("OMBRIX_PASTED");
    // Deleting the property first keeps an earlier paste from being read as this one's answer.
    xcb_delete_property(m_connection, m_pasteInto, into);
    // Any SelectionNotify drained after this point counts as the answer to this request.
    const int before = m_selectionAnswers;
    xcb_convert_selection(m_connection, m_pasteInto, atom("CLIPBOARD"), atom("UTF8_STRING"), into,
                          XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    // An answer read in with a reply wakes nothing: it is looked for at each turn.
    if (!spinUntil(
            [&] {
                drain();
                return m_selectionAnswers > before;
            },
            within))
        return std::nullopt;
    // delete is 1, so the property goes from the window as it is read.
    Owned reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 1, m_pasteInto, into, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongest),
        nullptr));
    // An owner that cannot give text answers with no property.
    if (!reply || reply->format != 8)
        return std::nullopt;
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.reply)),
                             xcb_get_property_value_length(reply.reply));
}

QString XDisplay::title(quint32 window) const {
    Owned reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, kLongest),
        nullptr));
    if (!reply || reply->format != 8)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.reply)),
                             xcb_get_property_value_length(reply.reply));
}

std::optional<QMargins> XDisplay::frameExtents(quint32 window) const {
    const QList<quint32> extents = cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (extents.size() < 4)
        return std::nullopt;
    // Left, right, top, bottom.
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

quint32 XDisplay::focus() const {
    Owned reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // A failed reply reads as none, like a screen where nothing has focus.
    return reply ? reply->focus : quint32(XCB_NONE);
}

QList<quint32> XDisplay::pixels(const QRect& rect) const {
    QList<quint32> colours;
    // Only the part on the screen is read: (-10, 0, 20, 20) becomes (0, 0, 10, 20).
    const QRect inside = rect.intersected(screen());
    if (inside.isEmpty())
        return colours;
    Owned image(
        xcb_get_image_reply(m_connection,
                            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, qint16(inside.x()),
                                          qint16(inside.y()), quint16(inside.width()), quint16(inside.height()), ~0u),
                            nullptr));
    // Xvfb's 24-bit screens keep each pixel in 32 bits, blue first.
    if (!image || image->depth != 24)
        return colours;
    // Each pixel is one 32-bit word; the mask drops the unused top byte, and the count is capped
    // at width times height should the reply hold more words.
    const auto* data = reinterpret_cast<const quint32*>(xcb_get_image_data(image.reply));
    const int count = xcb_get_image_data_length(image.reply) / 4;
    for (int i = 0; i < count && i < inside.width() * inside.height(); ++i)
        colours.append(data[i] & 0xFFFFFF);
    return colours;
}

} // namespace ombrix::test
