/*
 * Picks the Qt platform plugin from the environment and answers what the platform in use allows:
 * placing windows, trusting the X pointer after a panel click, and whether the window manager
 * overrides positions. Each question has a form that takes the platform name and environment as
 * arguments, and a no-argument form that reads the running application and the process
 * environment. choose only sets QT_QPA_PLATFORM, so it must run before the QGuiApplication is
 * built.
 */
#include "platform/WindowingSystem.h"

#include <QGuiApplication>

namespace ombrix {

std::optional<QByteArray> WindowingSystem::platformFor(const QProcessEnvironment& environment, bool toolMode) {
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return std::nullopt;
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // Qt itself would take Wayland in a session that says it is one (XDG_SESSION_TYPE), X server or not.
    if (x11)
        return QByteArray("xcb");
    if (wayland)
        return QByteArray("wayland");
    if (toolMode)
        return QByteArray("offscreen");
    return std::nullopt;
}

void WindowingSystem::choose(bool toolMode) {
    // On nullopt the environment is left untouched and Qt makes its own choice.
    if (const auto platform = platformFor(QProcessEnvironment::systemEnvironment(), toolMode))
        qputenv("QT_QPA_PLATFORM", *platform);
}

bool WindowingSystem::placesWindows(const QString& platform) {
    // "wayland", "wayland-egl", "wayland-brcm": every flavour of Wayland client.
    return !platform.startsWith(QStringLiteral("wayland"));
}

bool WindowingSystem::pointerFollowsPanel(const QString& platform, const QProcessEnvironment& environment) {
    // Any platform other than xcb, Wayland included, answers true.
    if (platform != QStringLiteral("xcb"))
        return true;
    // Either sign marks XWayland: xcb with XDG_SESSION_TYPE=wayland answers false even when
    // WAYLAND_DISPLAY is unset.
    return environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() &&
           environment.value(QStringLiteral("XDG_SESSION_TYPE")) != QStringLiteral("wayland");
}

bool WindowingSystem::pointerFollowsPanel() {
    return pointerFollowsPanel(QGuiApplication::platformName(), QProcessEnvironment::systemEnvironment());
}

bool WindowingSystem::managerCentresWindows(const QString& platform, const QProcessEnvironment& environment) {
    // All three must hold: SWAYSOCK alone, without WAYLAND_DISPLAY, answers false.
    return platform == QStringLiteral("xcb") && !environment.value(QStringLiteral("SWAYSOCK")).isEmpty() &&
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

bool WindowingSystem::managerCentresWindows() {
    return managerCentresWindows(QGuiApplication::platformName(), QProcessEnvironment::systemEnvironment());
}

bool WindowingSystem::placesWindows() { return placesWindows(QGuiApplication::platformName()); }

QString WindowingSystem::unplacedNote() {
    return QStringLiteral("ombrix: on Wayland without an X server a program cannot place its windows beside the tray "
                          "icon, so the icon's click opens the accounts as a dialog, its menu is the tray's own and "
                          "toasts are desktop notifications (an X server, through DISPLAY, puts them beside the "
                          "icon)");
}

} // namespace ombrix
