/*
 * Stands in for a desktop panel on an X display through a connection of its own. open connects and
 * hands the connection to the private constructor, which keeps the first screen's root window and
 * height. place creates the dock window on its first call and on later calls only rewrites its
 * struts and moves it, then waits on a round trip so the server has everything before it returns.
 * managedAt reads back the window manager's client list and where the window stands on the root,
 * to tell whether the panel was taken in where it was asked to be. The object owns the connection
 * and closes it in its destructor.
 */
#include "desktop/PlayedDock.h"

#include "platform/XcbAtom.h"

#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>

namespace ombrix::test {

namespace {

// Replaces the property with 32-bit CARDINALs; the count passed is the number of values, not of
// bytes.
void setCardinals(xcb_connection_t* connection, quint32 window, const char* property, const QList<quint32>& values) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, xcbAtom(connection, property), XCB_ATOM_CARDINAL,
                        32, quint32(values.size()), values.constData());
}

} // namespace

// xcb_connect hands back a connection object even when it fails, so the error is checked and that
// object is still disconnected before null is returned.
std::unique_ptr<PlayedDock> PlayedDock::open(const QString& display) {
    xcb_connection_t* connection = xcb_connect(display.toUtf8().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<PlayedDock>(new PlayedDock(connection));
}

// A bottom strut is counted from this root height.
PlayedDock::PlayedDock(xcb_connection_t* connection) : m_connection(connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_rootHeight = screen->height_in_pixels;
}

PlayedDock::~PlayedDock() {
    // Its window goes with its connection, and its strip with its window.
    xcb_disconnect(m_connection);
}

// _NET_WM_STRUT_PARTIAL lists left, right, top, bottom, then start and end pairs for each side.
// Example: root height 600 and a bottom frame at 0,568 of 1024x32 gives bottom 600 − 568 = 32 over
// columns 0 to 1023. A top frame at 0,0 of 1024x24 gives top 24 over the same columns.
void PlayedDock::place(const QRect& frame, Edge edge) {
    // The strip from the screen's edge to the panel's far edge, along the panel's own columns.
    const auto first = quint32(frame.left());
    // right() is inclusive: a width of 1024 at x 0 ends on column 1023.
    const auto last = quint32(frame.right());
    const QList<quint32> partial =
        edge == Edge::bottom
            ? QList<quint32>{0, 0, 0, quint32(m_rootHeight - frame.top()), 0, 0, 0, 0, 0, 0, first, last}
            : QList<quint32>{0, 0, quint32(frame.bottom() + 1), 0, 0, 0, 0, 0, first, last, 0, 0};
    // A zero window means the panel has not been created yet.
    if (!m_window) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const quint32 background = 0x4A4A4A;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, qint16(frame.x()), qint16(frame.y()),
                          quint16(frame.width()), quint16(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, &background);
        const xcb_atom_t dock = xcbAtom(m_connection, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window,
                            xcbAtom(m_connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        setCardinals(m_connection, m_window, "_NET_WM_STRUT_PARTIAL", partial);
        // The older _NET_WM_STRUT takes only the first four values: left, right, top and bottom.
        setCardinals(m_connection, m_window, "_NET_WM_STRUT", partial.first(4));
        // Where it stands is the panel's own choice, which the window manager keeps (WM_NORMAL_HINTS: a position and
        // a size the program gives).
        constexpr quint32 kProgramsPlace = 1 | 2 | 4 | 8;
        // WM_SIZE_HINTS is 18 32-bit fields: the flags, then x, y, width and height; the fields
        // after those stay zero.
        QList<quint32> hints(18, 0);
        hints[0] = kProgramsPlace;
        hints[1] = quint32(frame.x());
        hints[2] = quint32(frame.y());
        hints[3] = quint32(frame.width());
        hints[4] = quint32(frame.height());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, quint32(hints.size()), hints.constData());
        // Mapped only after the type, struts and hints are set, so the window manager sees all of
        // them when it first manages the window.
        xcb_map_window(m_connection, m_window);
    } else {
        setCardinals(m_connection, m_window, "_NET_WM_STRUT_PARTIAL", partial);
        setCardinals(m_connection, m_window, "_NET_WM_STRUT", partial.first(4));
        const quint32 geometry[] = {quint32(frame.x()), quint32(frame.y()), quint32(frame.width()),
                                    quint32(frame.height())};
        xcb_configure_window(m_connection, m_window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             geometry);
    }
    // GetInputFocus is used only for its round trip: its reply comes after the server has handled
    // every earlier request, so the struts and geometry are in place once place returns. The reply
    // itself is thrown away.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool PlayedDock::managedAt(const QRect& frame) const {
    // Reads up to 1024 32-bit entries of the root's client list. A missing reply, or a format
    // other than 32, leaves listed false.
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, xcbAtom(m_connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0,
                         1024),
        nullptr);
    bool listed = false;
    if (list && list->format == 32) {
        const auto* windows = static_cast<const quint32*>(xcb_get_property_value(list));
        // The value length is in bytes, so dividing by four gives the number of window ids.
        for (int i = 0; i < xcb_get_property_value_length(list) / 4; ++i)
            listed = listed || windows[i] == m_window;
    }
    std::free(list);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr);
    // The geometry reply gives the position relative to the parent, which may be the window
    // manager's frame, so the window's origin is translated into root coordinates instead.
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, m_window, m_root, 0, 0), nullptr);
    // If either reply fails, placed is false.
    const bool placed = geometry && at && QRect(at->dst_x, at->dst_y, geometry->width, geometry->height) == frame;
    std::free(geometry);
    std::free(at);
    return listed && placed;
}

} // namespace ombrix::test
