#pragma once

#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class QDBusConnection;
class QObject;

namespace ombrix {

// The point a StatusNotifier host hands over with a click (`Activate`, `ContextMenu`), and whether it says where on
// the screen the click was. Hosts mean the screen; (0, 0) means the host does not know. waybar before 0.9.23 gives
// the click's position inside the icon's own widget instead (x from the icon's left edge, y from the bar's edge):
// taken for a screen position, it opens the menu at the screen's top-left corner, however far away the icon is.
// Such a point lies within a widget's reach of the screen's origin; waybar's later releases give screen positions,
// which lie anywhere. Other hosts are believed wherever their point lies: a tray in the screen's top-left corner
// is theirs to have.
//
// Hosts count in the X server's pixels (Plasma, GNOME's extension), except GTK hosts under GTK's own window scaling:
// XFCE's panel with XFCE's "Window Scaling" 2 gives (1155, 12) for a click at (2310, 24), GTK's pixels being two of
// the server's. GTK takes its scale from the display's XSETTINGS (`XSettings::gtkWindowScale`).
class StatusHostPoint {
public:
    StatusHostPoint() = delete;

    // How far from its own corner a point inside a host's widget can lie: a bar's thickness, an icon's width with
    // its padding.
    static constexpr int kWidgetReach = 64;

    // The screen position the host gave, if it gave one; `hostProgram` is the calling host's program name (empty
    // when unknown).
    static std::optional<QPoint> onScreen(const QPoint& given, const QString& hostProgram);
    // Whether the host that `hostProgram` runs counts in GTK's scaled pixels.
    static bool countsInGtkPixels(const QString& hostProgram);
    // A screen position the host gave, in the X server's pixels; `gtkScale` answers GTK's window scale, asked only
    // of a host that counts in GTK's pixels.
    static QPointF inServerPixels(const QPoint& onScreen, const QString& hostProgram,
                                  const std::function<int()>& gtkScale);
    // A running process's program name, as the system keeps it; empty when it cannot be read.
    static QString programOf(quint32 pid);
    // Asks `bus` which program runs the connection named `service` and hands its name to `then` (empty when it
    // cannot be told), unless `context` is gone by then. The caller keeps the host's call waiting meanwhile, so that
    // its connection is still there to be asked about.
    static void askProgram(const QDBusConnection& bus, const QString& service, QObject* context,
                           std::function<void(const QString& program)> then);
};

} // namespace ombrix
