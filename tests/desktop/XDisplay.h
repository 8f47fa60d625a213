#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct xcb_connection_t;
class QSocketNotifier;

namespace ombrix::test {

// The test's own connection to an X server, to look at what the programs on it show: which windows are mapped,
// where they stand, their properties, who owns a selection. Every X event wakes the test's event loop, so a wait on
// the screen (test::spinUntil) looks again as soon as something changes there.
class XDisplay {
public:
    // A window of the screen as it stands now.
    struct Window {
        quint32 id = 0;
        quint32 parent = 0;
        QRect frame; // in root coordinates
        bool overrideRedirect = false;
        qint64 pid = -1;         // its _NET_WM_PID, when it says
        QList<QByteArray> types; // its _NET_WM_WINDOW_TYPE names
        QByteArray instance;     // the first part of its WM_CLASS
    };

    // A top-level window (a window manager's frame, or a window it does not manage) as the server reported it last:
    // where it stands and whether it is mapped.
    struct Report {
        quint32 window = 0;
        QRect frame;
        bool mapped = false;
    };

    // None when no server answers at `display` (such as ":5").
    static std::unique_ptr<XDisplay> connect(const QString& display);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    QRect screen() const;
    // The work area the window manager announces (_NET_WORKAREA); the whole screen when it announces none.
    QRect workArea() const;
    bool selectionOwned(const char* name) const;
    bool rootHas(const char* property) const;

    // Every viewable window, at any depth, with its frame and what it says of itself.
    QList<Window> viewable() const;
    QList<QByteArray> states(quint32 window) const;
    // How opaque it asks to be drawn (_NET_WM_WINDOW_OPACITY, from 0 to 1): whole when it says nothing.
    double opacity(quint32 window) const;
    // Its _NET_WM_NAME.
    QString title(quint32 window) const;
    // The frame the window manager drew around it (_NET_FRAME_EXTENTS); none before it said.
    std::optional<QMargins> frameExtents(quint32 window) const;
    // The window that has the keyboard (the X input focus): none (0), the root, or a window.
    quint32 focus() const;
    // The text the clipboard holds (the CLIPBOARD selection, asked of its owner as UTF-8), as a program pasting it
    // reads it; none when nobody owns it or the owner gives no text within `within`.
    std::optional<QString> clipboard(std::chrono::milliseconds within);
    // The colours of the screen's pixels in `rect`, as 0xRRGGBB.
    QList<quint32> pixels(const QRect& rect) const;
    // Hands `report` each top-level window made, moved, resized, mapped or unmapped from now on, in the server's order
    // (none: no longer): a window that changes and changes back between two looks at the screen is seen only so.
    void setReports(std::function<void(const Report&)> report) { m_report = std::move(report); }
    // Hands on now the reports of all the server did until now, also of the events a reply read in with it, which
    // nothing else would hand on before the server's next event.
    void catchUp();
    // Hands `changed` each change of `property` the server makes from now on on a top-level window made from now on,
    // as it tells of it: the window and the server's time of the change, in milliseconds (none: no longer). Heard on
    // a connection of their own, which asks nothing else of the server, so a window is watched as soon as it is made,
    // whatever the test asks meanwhile; told as the server sends them, the changes a program made at once come at once.
    using PropertyChange = std::function<void(quint32 window, quint32 time)>;
    void setPropertyReports(const char* property, PropertyChange changed);

private:
    XDisplay(xcb_connection_t* connection, QByteArray display);
    quint32 atom(const char* name) const;
    QList<quint32> cardinals(quint32 window, const char* property, quint32 type) const;
    QByteArray atomName(quint32 atom) const;
    void drain();

    xcb_connection_t* m_connection = nullptr;
    mutable QHash<QByteArray, quint32> m_atoms;
    quint32 m_root = 0;
    QSize m_size;
    std::unique_ptr<QSocketNotifier> m_events;
    std::function<void(const Report&)> m_report;
    QByteArray m_display;
    // The connection the property changes are heard on, the property and whom they are handed to.
    xcb_connection_t* m_watch = nullptr;
    std::unique_ptr<QSocketNotifier> m_watchEvents;
    quint32 m_watched = 0;
    PropertyChange m_changed;
    QHash<quint32, Report> m_tops;
    // The window the clipboard's owner hands its text to, and the owner's answers so far.
    quint32 m_pasteInto = 0;
    int m_selectionAnswers = 0;
};

} // namespace ombrix::test
