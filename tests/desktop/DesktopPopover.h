#pragma once

#include "desktop/DesktopSession.h"

#include <QPoint>
#include <QRect>

#include <chrono>
#include <optional>

namespace ombrix::test {

// The popover of a desktop session as the tests reach it: its controls stand at fixed places from its top-right
// corner, and it is clicked once it stands still and shows its page.
namespace DesktopPopover {

// How long the popover, its sheets and its menus may take to show.
inline constexpr std::chrono::seconds kShows{5};
// The toolbar's refresh button.
inline constexpr QPoint kRefresh(-61, 27);

QPoint fromTopRight(const QRect& frame, QPoint offset);
// Whether something is drawn around `point` of the screen: the pixels of a small square there are not all alike.
bool drawnAt(DesktopSession& session, const QPoint& point);
// Opens the popover (another launch asks the running program) and waits until it has drawn its toolbar.
std::optional<XDisplay::Window> open(DesktopSession& session);
// The popover once it has the keyboard, stands where it stays and shows its page down to `row` pixels under its top:
// it first shows before the page has come, grows (over a bottom panel, upwards) once it has, and draws the page into
// the grown window a moment later.
std::optional<XDisplay::Window> settled(DesktopSession& session, int row);

} // namespace DesktopPopover

} // namespace ombrix::test
