#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace ombrix {

// The strips of the X screen that docked panels reserve, as each says in its struts (`_NET_WM_STRUT_PARTIAL`, else
// `_NET_WM_STRUT`), and the part of a monitor they leave free. Qt cuts every monitor's available geometry by the one
// work area the window manager announces for the whole X screen (`_NET_WORKAREA`), which cannot say which monitor a
// panel sits on: openbox and xfwm4 take each panel's strip off the whole edge of the X screen, so XFCE's panel along
// the bottom of the second of two monitors narrows the first as well, and a panel at the edge between two monitors
// leaves nothing of the one beyond it. The struts say which monitor each strip lies on. A strut says its strip in the
// X server's pixels, measured from an edge of the whole X screen.
class DockStruts {
public:
    DockStruts() = delete;

    enum class Edge { left, right, top, bottom };

    // A strip a panel reserves against one edge of the X screen, in the X server's pixels.
    struct Strip {
        Edge edge = Edge::top;
        QRect area;
        bool operator==(const Strip&) const = default;
    };

    // The strips of one window: `partial` is its `_NET_WM_STRUT_PARTIAL` (twelve numbers), `whole` its
    // `_NET_WM_STRUT` (four), each empty when the window does not set it; `root` is the X screen's size. The partial
    // form wins, as window managers read it.
    static QList<Strip> of(const QList<quint32>& partial, const QList<quint32>& whole, const QSize& root);

    // The part of `monitor` (the X server's pixels) that no strip reaching into it reserves. A strip that would
    // leave nothing of the monitor is no panel's strip of it, and is passed over.
    static QRect freeIn(const QRect& monitor, const QList<Strip>& strips);
};

} // namespace ombrix
