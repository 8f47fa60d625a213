#pragma once

#include "platform/ReservedRoom.h"

#include <QHash>
#include <QList>
#include <QRect>

#include <initializer_list>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace ombrix {

// The top-level windows that the window manager manages on an X11 display, and the processes that own them, as the
// window manager and its clients announce them (`_NET_CLIENT_LIST_STACKING` or `_NET_CLIENT_LIST`, and each
// window's `_NET_WM_PID`). It also asks the window manager to bring one of them forward. Without a window manager
// that keeps those lists nothing is found.
class X11Clients {
public:
    // On the application's own display connection when Qt runs on X11 (or XWayland); none on native Wayland, on
    // the offscreen platform and without a display.
    static std::optional<X11Clients> application();
    // On a connection of the caller's, which must outlive this object; windows are looked for on its first screen.
    explicit X11Clients(xcb_connection_t* connection);
    // Opens a connection of its own to `display` (such as ":77"); none when no server answers there.
    static std::optional<X11Clients> connect(const QByteArray& display);

    // What the screen keeps from windows: the strips that managed windows reserve with their struts (the docked
    // panels'), the work area of each monitor the compositor publishes and the window manager's work area of the
    // whole screen, for the desktop on show. Read in a few round trips to the server, however many windows there are.
    ReservedRoom reservedRoom() const;
    // Each process that owns a managed window, with the highest such window in the stacking order.
    QHash<qint32, quint32> windowsByProcess() const;
    // Asks the window manager to activate the window, as a tool acting on the user's request would.
    void activate(quint32 window) const;
    // The window the window manager reports as active, when it says.
    std::optional<quint32> activeWindow() const;
    // The window the window manager reports as active when it is one it manages (`_NET_CLIENT_LIST`), a window some
    // program's user works in: none when it names no window, or one of its own.
    std::optional<quint32> activeClient() const;
    // Whether the window the window manager reports as active is another program's: one it manages (`activeClient`)
    // that is none of this program's own windows. False where it names none of its clients.
    bool otherProgramActive() const;
    // Whether a pointer button is held down now, whoever's window took the press (a panel's own button, say).
    bool pointerButtonHeld() const;

    // Whether a compositing manager runs on the first screen (someone owns `_NET_WM_CM_S0`). Without one, the
    // transparent parts of a translucent window show black.
    bool compositing() const;
    // Keeps a window of ours out of task bars, pagers and window cycling (`_NET_WM_STATE_SKIP_TASKBAR`,
    // `_NET_WM_STATE_SKIP_PAGER`), keeping the states it has. For a window about to be mapped: the window manager
    // reads the states when it maps the window and drops them when it is withdrawn.
    void keepOutOfTaskbars(quint32 window) const;
    // Where a window of ours takes the pointer: only on `rectangles`, in its own pixels (the SHAPE extension's input
    // kind); none, nowhere, every press going to what lies below. Sent at once. Qt sets this shape only when a window
    // stops or starts letting input through, to the window's rectangle of that moment, and keeps it through later
    // resizes: a window whose size or pressable part changes says its shape itself, after Qt.
    void setInputShape(quint32 window, const QList<QRect>& rectangles) const;
    // Sends at once what the program asked of the server: Qt queues a change of a window's property (its opacity) and
    // sends it only when something else flushes the connection, which a timer's step alone never does.
    void flush() const;

private:
    X11Clients(xcb_connection_t* connection, std::shared_ptr<xcb_connection_t> owned);
    quint32 atom(const char* name) const;
    // Several atoms for one round trip to the server.
    QList<quint32> atoms(std::initializer_list<const char*> names) const;
    QList<quint32> windowList(quint32 property) const;

    std::shared_ptr<xcb_connection_t> m_owned;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
};

} // namespace ombrix
