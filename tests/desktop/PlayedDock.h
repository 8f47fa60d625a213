#pragma once

#include <QRect>
#include <QString>

#include <memory>

struct xcb_connection_t;

namespace ombrix::test {

// A panel docked along the bottom or the top of one monitor, played as XFCE's panel sets itself up: a dock window
// (`_NET_WM_WINDOW_TYPE_DOCK`) that reserves its strip with `_NET_WM_STRUT_PARTIAL` along its own monitor, and with
// the older `_NET_WM_STRUT` as well. The strut counts from the edge of the whole X screen.
class PlayedDock {
public:
    // None when no X server answers at `display`.
    static std::unique_ptr<PlayedDock> open(const QString& display);
    ~PlayedDock();
    PlayedDock(const PlayedDock&) = delete;
    PlayedDock& operator=(const PlayedDock&) = delete;

    enum class Edge { top, bottom };

    // Shows the panel at `frame`, along the `edge` of its monitor, or moves it there, reserving its strip.
    void place(const QRect& frame, Edge edge = Edge::bottom);
    // Whether the window manager has taken the panel in, at `frame`.
    bool managedAt(const QRect& frame) const;

private:
    explicit PlayedDock(xcb_connection_t* connection);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_window = 0;
    quint32 m_root = 0;
    int m_rootHeight = 0;
};

} // namespace ombrix::test
