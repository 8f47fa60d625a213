#pragma once

#include "desktop/DesktopSession.h"

#include <QList>
#include <QRect>

#include <optional>
#include <utility>

namespace ombrix::test {

// The tower menu as the tests reach it: its entries have no names the X server knows, so an entry is found by the
// keys that highlight it and then chosen with a click where the highlight shows.
namespace DesktopMenu {

// Where along the menu's width its rows are looked at and clicked: inside every row, left of where toasts show.
inline constexpr int kAlong = 40;

// The pixels of `part` of a window that stands at `frame`, in that window's coordinates.
QList<quint32> seen(DesktopSession& session, const QRect& frame, const QRect& part);
// The first row of pixels from the top that differs between two columns, and the last one of that run.
std::optional<std::pair<int, int>> changedRun(const QList<quint32>& before, const QList<quint32>& after);
// Where an entry is counted from: the foot (the Up key reaches the entries that can be chosen, the last one first)
// or the top (the Down key, the first one first).
enum class From { foot, top };
// In the open menu at `menu`, highlights the entry `count` entries from its foot or top and answers the rows of
// pixels it covers, once the highlight stands still; none when no row was highlighted.
std::optional<std::pair<int, int>> highlight(DesktopSession& session, const QRect& menu, int count,
                                             From from = From::foot);
// Opens the tower menu with a click on the icon and clicks its entry `count` entries from its foot or top, as a
// person who found it does; false when the menu or the entry did not show. The count holds for the menu the accounts
// page makes: a session that has not shown that page yet waits for it first (`DesktopPopover::awaitAccounts`).
bool choose(DesktopSession& session, int count, From from = From::foot);

} // namespace DesktopMenu

} // namespace ombrix::test
