#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace ombrix {

// Which Qt platform plugin to ask for before the application object exists, and what the one Qt runs on lets us do.
class WindowingSystem {
public:
    // X11 (or XWayland) whenever an X server is offered, because Wayland forbids placing our own windows: GNOME,
    // Plasma and sway sessions run XWayland and set DISPLAY. Wayland when it is the only display, so that Qt does not
    // try X11 first. The offscreen platform for a tool mode that has no display at all. A platform the user names
    // is kept; otherwise Qt's own choice.
    static std::optional<QByteArray> platformFor(const QProcessEnvironment& environment, bool toolMode);
    static void choose(bool toolMode);

    // Whether windows of ours can be placed beside the status item on `platform` (a Qt platform name): not on
    // Wayland, where the compositor places every window.
    static bool placesWindows(const QString& platform);
    // The same for the platform the application runs on.
    static bool placesWindows();
    // Whether the pointer the X server reports follows a click on the panel: not when the program runs on X11 inside a
    // Wayland session (XWayland), where the panel is a Wayland surface and the X server keeps the pointer where it
    // last saw it over a window of its own.
    static bool pointerFollowsPanel(const QString& platform, const QProcessEnvironment& environment);
    // The same for the platform the application runs on and its environment.
    static bool pointerFollowsPanel();
    // Whether the window manager puts every floating window of ours where it likes, whatever position it asks for:
    // sway centres each XWayland window it manages. Only windows it does not manage (menus) stay where placed.
    static bool managerCentresWindows(const QString& platform, const QProcessEnvironment& environment);
    static bool managerCentresWindows();
    // What the log says once when the application runs where it cannot place its windows.
    static QString unplacedNote();
};

} // namespace ombrix
