#pragma once

#include "desktop/DesktopSession.h"

#include <QPoint>
#include <QRect>

#include <chrono>
#include <functional>
#include <optional>

namespace ombrix::test {

// The popover of a desktop session as the tests reach it: its controls stand at fixed places from its top-right
// corner, and it is clicked once it stands still and shows its page.
namespace DesktopPopover {

// How long the popover, its sheets and its menus may take to show.
inline constexpr std::chrono::seconds kShows{5};
// How long a popover that should stay open is watched: Qt tells of a lost keyboard within half a second, and a
// window manager's moves of the keyboard after a window went have come by then.
inline constexpr std::chrono::milliseconds kStays{1500};
// A point of the bare desktop, off the popover and the panel.
inline constexpr QPoint kDesktop(200, 300);
// The toolbar's refresh button.
inline constexpr QPoint kRefresh(-61, 27);
// On the account page of the bundled engine's first account, the account's menu button, right of its two-line title.
inline constexpr QPoint kAccountMenu(-51, 106);
// The first account's row on the agent page the popover first opens on.
inline constexpr QPoint kFirstAccount(-280, 656);
// A row under the popover's top that its home page reaches with its cards, once the engine's accounts page has come:
// the loading view shown before it is shorter.
inline constexpr int kHomeRow = 300;

QPoint fromTopRight(const QRect& frame, QPoint offset);
// Whether something is drawn around `point` of the screen: the pixels of a small square there are not all alike.
bool drawnAt(DesktopSession& session, const QPoint& point);
// Opens the popover (another launch asks the running program) and waits until it has drawn its toolbar.
std::optional<XDisplay::Window> open(DesktopSession& session);
// The popover once it has the keyboard, stands where it stays and shows its page down to `row` pixels under its top:
// it first shows before the page has come, grows (over a bottom panel, upwards) once it has, and draws the page into
// the grown window a moment later.
std::optional<XDisplay::Window> settled(DesktopSession& session, int row);
// The popover, open and settled on its page, its first account's row drawn.
std::optional<XDisplay::Window> settled(DesktopSession& session);
// Waits, in a session whose popover has not opened yet, until the engine's accounts page has come: opens the
// popover on its home page, waits for its cards, and closes it. What the tower menu lists depends on that page.
void awaitAccounts(DesktopSession& session);
// Opens the popover twice, going to the first account's page in the second opening, and closes it: it opens on that
// page from then on. Not in the first opening: the page that comes then is measured while its rows are laid out,
// and the popover shrinks and grows back once more after it stood still, under a click meant for the row.
void toFirstAccount(DesktopSession& session);

// The window `find` answers once it has stood unchanged a while.
std::optional<XDisplay::Window> standingStill(const std::function<std::optional<XDisplay::Window>()>& find);
// The sheet over the popover once it has stood unchanged a while.
std::optional<XDisplay::Window> settledSheet(DesktopSession& session);

// The sheets the popover opens: the account's rename sheet, from its menu on the account page, and the refresh's
// confirmation, from the toolbar (the bundled engine's accounts cost quota to read: the refresh asks first).
enum class Sheet { rename, refresh };
// Opens `sheet` over the open popover, which stands at `popover`; false when it did not show.
bool openSheet(DesktopSession& session, const QRect& popover, Sheet sheet);

} // namespace DesktopPopover

} // namespace ombrix::test
