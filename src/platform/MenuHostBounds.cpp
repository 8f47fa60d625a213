#include "platform/MenuHostBounds.h"

namespace ombrix {

namespace {

// GNOME's extension runs inside the shell's own process.
const QString kGnomeShell = QStringLiteral("gnome-shell");
constexpr MenuHostBounds kGnomeShellBounds{36, 13, 766 - 44, 3};

} // namespace

std::optional<MenuHostBounds> MenuHostBounds::of(const QString& program) {
    if (program == kGnomeShell)
        return kGnomeShellBounds;
    return std::nullopt;
}

} // namespace ombrix
