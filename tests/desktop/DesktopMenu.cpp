/*
 * Drives the tower menu by its pixels alone: choose clicks the icon, waits for the menu window and
 * for its column to be drawn, then has highlight press Up or Down and locate the highlighted entry
 * as the run of pixels that differ from the column before the keys. seen reads a part of a window
 * in screen terms, and changedRun compares two such columns.
 */
#include "desktop/DesktopMenu.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ombrix::test {

namespace {

using namespace std::chrono_literals;

// How long the menu may take to show or to change.
constexpr auto kMenuShows = 2s;

} // namespace

QList<quint32> DesktopMenu::seen(DesktopSession& session, const QRect& frame, const QRect& part) {
    // The part is moved by the frame's top-left, so callers give it in the window's own
    // coordinates.
    return session.x().pixels(part.translated(frame.topLeft()));
}

std::optional<std::pair<int, int>> DesktopMenu::changedRun(const QList<quint32>& before, const QList<quint32>& after) {
    if (before.size() != after.size())
        return std::nullopt;
    qsizetype first = 0;
    while (first < before.size() && before[first] == after[first])
        ++first;
    if (first == before.size())
        return std::nullopt;
    // Only the first contiguous run is answered: differences at rows 3, 4, 5 and 9 give (3, 5).
    qsizetype last = first;
    while (last + 1 < before.size() && before[last + 1] != after[last + 1])
        ++last;
    return std::pair(int(first), int(last));
}

std::optional<std::pair<int, int>> DesktopMenu::highlight(DesktopSession& session, const QRect& menu, int count,
                                                         From from) {
    const QRect column(kAlong, 0, 1, menu.height());
    const QList<quint32> plain = seen(session, menu, column);
    for (int i = 0; i < count; ++i)
        session.key(from == From::foot ? "Up" : "Down");
    std::optional<std::pair<int, int>> row;
    // Two successive looks must find the same non-empty run, so at least two samples are needed; a
    // run that keeps moving or never appears within kMenuShows gives none.
    const bool still = spinUntil(
        [&] {
            const std::optional<std::pair<int, int>> changed = changedRun(plain, seen(session, menu, column));
            const bool same = changed && changed == row;
            row = changed;
            return same;
        },
        kMenuShows);
    return still ? row : std::nullopt;
}

bool DesktopMenu::choose(DesktopSession& session, int count, From from) {
    const std::optional<XDisplay::Window> icon = session.icon();
    if (!icon)
        return false;
    session.click(icon->frame.center(), 1);
    std::optional<XDisplay::Window> menu;
    if (!spinUntil([&] { return (menu = session.menu()).has_value(); }, kMenuShows))
        return false;
    // The menu has drawn its rows once two looks at them agree.
    const QRect column(kAlong, 0, 1, menu->frame.height());
    QList<quint32> drawn;
    if (!spinUntil(
            [&] {
                const QList<quint32> now = seen(session, menu->frame, column);
                // A column all of one colour is a blank menu and does not count, even when two
                // looks agree.
                const bool same = now == drawn && !now.isEmpty() && now.count(now.first()) != now.size();
                drawn = now;
                return same;
            },
            kMenuShows))
        return false;
    const std::optional<std::pair<int, int>> row = highlight(session, menu->frame, count, from);
    if (!row)
        return false;
    // Near the row's top: its foot may lie under the lower arrow of a menu that scrolls.
    session.click(menu->frame.topLeft() + QPoint(kAlong, row->first + std::min(4, row->second - row->first)), 1);
    // Success is the menu window going away after the click.
    return spinUntil([&] { return !session.menu(); }, kMenuShows);
}

} // namespace ombrix::test
