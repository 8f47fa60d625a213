#include "platform/WindowingSystem.h"

namespace ombrix {

std::optional<QByteArray> WindowingSystem::platformFor(const QProcessEnvironment& environment, bool toolMode) {
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return std::nullopt;
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (x11 && wayland)
        return QByteArray("xcb");
    if (toolMode && !x11 && !wayland)
        return QByteArray("offscreen");
    return std::nullopt;
}

void WindowingSystem::choose(bool toolMode) {
    if (const auto platform = platformFor(QProcessEnvironment::systemEnvironment(), toolMode))
        qputenv("QT_QPA_PLATFORM", *platform);
}

} // namespace ombrix
