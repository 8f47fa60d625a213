#pragma once

#include <QPointF>
#include <QRectF>

#include <chrono>
#include <functional>
#include <optional>

namespace ombrix {

// Decides whether an activation of the status item may open its menu. Some tray hosts (KDE Plasma) take a click on
// the icon in two halves: its press reaches our open menu, whose pointer grab closes it, and its release reaches the
// host, which then activates the item. That activation belongs to the click that closed the menu and must not open
// it again; a later one opens it as usual.
class StatusReopenGuard {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The longest a click's release follows its press, with the host's round trip on a loaded machine; a person who
    // means to open the menu again clicks anew, which takes longer.
    static constexpr std::chrono::milliseconds kClick{700};
    // How far from the item's rectangle a press still counts as on the icon: hosts that do not say where the icon is
    // leave only the pixel of the last click, somewhere on an icon of up to 48 pixels.
    static constexpr qreal kReach = 24;

    explicit StatusReopenGuard(Clock clock = std::chrono::steady_clock::now) : m_clock(std::move(clock)) {}

    // The open menu was closed by a press at `at` (screen coordinates); `item` is where the item is.
    void closedByPress(const QPointF& at, const QRectF& item);
    // An activation arrived while the menu is closed: answers whether it may open it. Either way it spends the close
    // it was measured against, so a second activation opens the menu.
    bool mayOpen();

private:
    Clock m_clock;
    std::optional<std::chrono::steady_clock::time_point> m_closed;
};

} // namespace ombrix
