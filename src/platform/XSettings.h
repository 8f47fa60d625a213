#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

struct xcb_connection_t;

namespace ombrix {

// The settings an XSETTINGS manager (XFCE's xfsettingsd, GNOME's gsd-xsettings) serves to the programs of an X11
// display: the property _XSETTINGS_SETTINGS of the window that owns the selection _XSETTINGS_S<screen>, in the
// manager's byte order. GTK programs take their window scale from it, among other things.
class XSettings {
public:
    // The setting GTK programs take their window scale from: XFCE's "Window Scaling".
    static constexpr QByteArrayView kWindowScale = "Gdk/WindowScalingFactor";

    explicit XSettings(QByteArray served) : m_served(std::move(served)) {}

    // What the manager of `screen` serves now; none when no manager serves settings there.
    static std::optional<XSettings> read(xcb_connection_t* connection, int screen);
    // The window of the manager of `screen` now; 0 when none serves settings there.
    static quint32 managerOf(xcb_connection_t* connection, int screen);
    // What the manager whose window is `manager` serves; none when it serves nothing readable, or is gone.
    static std::optional<XSettings> servedBy(xcb_connection_t* connection, quint32 manager);
    // The same on the application's display, where Qt runs on X11 (XWayland included); none elsewhere.
    static std::optional<XSettings> application();

    // An integer setting; none when it is not served, or the settings are not readable up to it.
    std::optional<qint32> integer(QByteArrayView name) const;

    // How many of the X server's pixels make one of a GTK program's on the application's display, read anew each
    // time so that a change the user made since counts. A GTK program changes its scale only when a manager serves
    // another one: while none is served (the manager stopped, or serves no scale) the last one served stands, 1 before
    // any.
    static int gtkWindowScale();
    // Takes what a manager serves as the last served, for `gtkWindowScale`; main thread only.
    static void keepServed(const XSettings& settings);
    // GTK's window scale once `served` is read, the last one served being `last`: a manager that serves none, or none
    // GTK would take, leaves it.
    static int windowScaleAfter(int last, const std::optional<XSettings>& served);

private:
    QByteArray m_served;
};

} // namespace ombrix
