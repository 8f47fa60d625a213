#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

#include <optional>

namespace ombrix {

// Which Qt platform plugin to ask for before the application object exists.
class WindowingSystem {
public:
    // X11 (or XWayland) when both displays are offered, because Wayland forbids placing our own windows; the
    // offscreen platform for a tool mode that has no display at all; otherwise Qt's own choice.
    static std::optional<QByteArray> platformFor(const QProcessEnvironment& environment, bool toolMode);
    static void choose(bool toolMode);
};

} // namespace ombrix
